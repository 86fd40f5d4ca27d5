package com.lumivor.android.contscan.library.impl;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.function.Supplier;

/**
 * VexoReader as an application drives it, in three groups chosen by the
 * argument: "frames" (rendered frames read as the C++ reader reads them, in
 * every rotation and buffer layout), "inputs" (bad arguments give exceptions,
 * never a crash) and "threads" (readers on several threads read what one
 * reader reads). The frames come from the folder -Dvexo.frames that
 * ReaderFrames fills. Exits with 1 after listing every failed check.
 */
public final class VexoReaderTest {
    private static final List<String> failures = Collections.synchronizedList(new ArrayList<>());
    private static int checks;

    public static void main(String[] args) throws Exception {
        for (String group : args) {
            switch (group) {
            case "frames": frames(); break;
            case "inputs": inputs(); break;
            case "threads": threads(); break;
            default: throw new IllegalArgumentException("unknown group " + group + " (frames, inputs, threads)");
            }
        }
        System.out.println(checks + " checks, " + failures.size() + " failed");
        for (String failure : failures) System.out.println("FAILED: " + failure);
        System.exit(failures.isEmpty() && args.length > 0 ? 0 : 1);
    }

    private static synchronized void check(boolean ok, String what) {
        ++checks;
        if (!ok) failures.add(what);
    }

    /** Every field of a reading, floats exact: two equal strings are the same reading. */
    static String describe(List<Barcode> found) {
        StringBuilder s = new StringBuilder();
        for (Barcode b : found)
            s.append(b).append(" p ").append(b.confidence()).append(" line ").append(Arrays.toString(b.line()))
                .append("; ");
        return s.toString();
    }

    private static ReaderFrames.Frame[] allFrames(Map<String, List<ReaderFrames.Frame>> sets) {
        List<ReaderFrames.Frame> all = new ArrayList<>();
        for (List<ReaderFrames.Frame> set : sets.values()) all.addAll(set);
        return all.toArray(new ReaderFrames.Frame[0]);
    }

    // --- rendered frames --------------------------------------------------------

    private static final int[] ROTATIONS = {0, 90, 180, 270};
    private static final int PADDING = 64; // bytes past each row of a padded plane

    /** Text, format, confidence, decoder and corners, bit for bit. */
    private static boolean same(ReaderFrames.Reading r, Barcode b) {
        return r.text.equals(b.text()) && r.format.equals(b.format().toString()) && r.confidence == b.confidence()
            && r.blurred == b.blurred() && b.hasCorners() && Arrays.equals(r.corners, b.corners());
    }

    private static String describeNative(List<ReaderFrames.Reading> readings) {
        StringBuilder s = new StringBuilder();
        for (ReaderFrames.Reading r : readings)
            s.append(r.format).append(' ').append(r.text).append(r.blurred ? " (blurred)" : "").append(' ')
                .append(Arrays.toString(r.corners)).append(" p ").append(r.confidence).append("; ");
        return s.toString();
    }

    private static void checkExactly(ReaderFrames.Frame f, List<ReaderFrames.Reading> expected, List<Barcode> found,
                                     String how) {
        boolean ok = found.size() == expected.size();
        for (int i = 0; ok && i < found.size(); ++i) ok = same(expected.get(i), found.get(i));
        check(ok, f + " " + how + ": " + describe(found) + " instead of the C++ " + describeNative(expected));
    }

    /** Points of a width x height plane in the frame it becomes turned `rotation` degrees clockwise. */
    private static float[] turnUpright(float[] xy, int width, int height, int rotation) {
        float w = width, h = height;
        float[] out = new float[xy.length];
        for (int i = 0; i < xy.length; i += 2) {
            float x = xy[i], y = xy[i + 1];
            switch (rotation) {
            case 90: out[i] = h - y; out[i + 1] = x; break;
            case 180: out[i] = w - x; out[i + 1] = h - y; break;
            case 270: out[i] = y; out[i + 1] = w - x; break;
            default: out[i] = x; out[i + 1] = y; break;
            }
        }
        return out;
    }

    private static String texts(List<?> found) {
        StringBuilder s = new StringBuilder();
        for (Object o : found)
            s.append(o instanceof Barcode ? ((Barcode) o).text() : ((ReaderFrames.Reading) o).text).append(' ');
        return s.toString().trim();
    }

    /**
     * The largest distance of a corner of b from r's, across the bars and
     * along them (r's first bar, corner 0 to corner 1, gives the direction).
     */
    private static double[] cornerOffsets(ReaderFrames.Reading r, Barcode b) {
        float[] c = b.corners(), e = r.corners;
        double ax = e[2] - e[0], ay = e[3] - e[1], n = Math.hypot(ax, ay);
        ax /= n;
        ay /= n;
        double across = 0, along = 0;
        for (int i = 0; i < 4; ++i) {
            double dx = c[2 * i] - e[2 * i], dy = c[2 * i + 1] - e[2 * i + 1];
            along = Math.max(along, Math.abs(dx * ax + dy * ay));
            across = Math.max(across, Math.abs(dy * ax - dx * ay));
        }
        return new double[] {across, along};
    }

    private static void frames() throws Exception {
        Map<String, List<ReaderFrames.Frame>> sets = ReaderFrames.loadFromProperty();
        for (Map.Entry<String, List<ReaderFrames.Frame>> set : sets.entrySet()) {
            int read = 0;
            for (ReaderFrames.Frame f : set.getValue()) read += f.expected.isEmpty() ? 0 : 1;
            check(read > 0, "the C++ reader reads some frames of the " + set.getKey() + " set");
        }
        ReaderFrames.Frame several = sets.get("several").get(0);
        check(several.expected.size() == 2, "the C++ reader reads both symbols of " + several);

        double worstAcross = 0, worstAlong = 0;
        String worstWhere = "";
        int turnedReads = 0, withinTwo = 0, compared = 0;
        List<String> otherNumbers = new ArrayList<>();
        try (VexoReader reader = new VexoReader()) {
            for (ReaderFrames.Frame f : allFrames(sets)) {
                int w = f.width, h = f.height;
                checkExactly(f, f.expected, reader.read(f.pixels, w, h), "packed array");
                checkExactly(f, f.expected, reader.read(ReaderFrames.direct(f.pixels, 0), w, h, w, 0),
                             "direct buffer");
                // The plane starts at the buffer's position, not at its first byte.
                checkExactly(f, f.expected, reader.read(ReaderFrames.direct(f.pixels, 4099), w, h, w, 0),
                             "direct buffer from position 4099");
                for (int rotation : ROTATIONS) {
                    int pw = ReaderFrames.planeWidth(w, h, rotation), ph = ReaderFrames.planeHeight(w, h, rotation);
                    byte[] plane = ReaderFrames.plane(f.pixels, w, h, rotation, pw + PADDING, rotation + 1);
                    List<Barcode> found = reader.read(ReaderFrames.direct(plane, 0), pw, ph, pw + PADDING, rotation);
                    String how = "rotation " + rotation + ", stride " + (pw + PADDING);
                    // A sharp plane reads as the C++ reader reads the same plane,
                    // its points turned upright, bit for bit. (A blurred one is
                    // also read along the upright frame's centre row, which the
                    // C++ reader, told no rotation, reads across the bars.)
                    List<ReaderFrames.Reading> plain = f.turned.get(rotation), upright = new ArrayList<>();
                    for (ReaderFrames.Reading r : plain)
                        upright.add(new ReaderFrames.Reading(r.text, r.format, r.confidence, r.blurred,
                                                             turnUpright(r.corners, pw, ph, rotation)));
                    if (!f.name.startsWith("blurred")) checkExactly(f, upright, found, how);
                    turnedReads += found.size();
                    for (Barcode b : found)
                        check(f.truth.isEmpty() || b.text().equals(f.truth),
                              f + " " + how + ": " + b + ", rendered " + f.truth);
                    // Against the upright frame's reading: the scan runs across
                    // the turned plane's rows, so the box may differ, and a
                    // blurred symbol found upright may be missed turned.
                    if (!texts(found).equals(texts(f.expected))) {
                        check(f.name.startsWith("blurred"), f + " " + how + ": " + describe(found)
                                                              + " instead of the C++ " + describeNative(f.expected));
                        otherNumbers.add(f + " " + how + ": " + texts(found) + " instead of " + texts(f.expected));
                        continue;
                    }
                    for (int i = 0; i < found.size(); ++i) {
                        // Where the bars start and end agrees; how far they reach
                        // up and down is estimated along the scan's rows.
                        double[] d = cornerOffsets(f.expected.get(i), found.get(i));
                        check(d[0] <= 3, f + " " + how + ": corners " + Arrays.toString(found.get(i).corners())
                                             + " " + d[0] + " px across the bars from the C++ "
                                             + Arrays.toString(f.expected.get(i).corners));
                        if (d[1] > worstAlong) {
                            worstAlong = d[1];
                            worstWhere = f + " " + how;
                        }
                        worstAcross = Math.max(worstAcross, d[0]);
                        withinTwo += Math.max(d[0], d[1]) <= 2 ? 1 : 0;
                        ++compared;
                    }
                }
            }
        }
        check(turnedReads > 0, "the turned planes read");
        System.out.printf("turned planes against the upright frame: %d of %d boxes within 2 px of the C++ reader's;"
                          + " corners at most %.2f px off across the bars, %.2f px along them (%s)%n", withinTwo,
                          compared, worstAcross, worstAlong, worstWhere);
        for (String o : otherNumbers) System.out.println("turned plane, other numbers: " + o);
        plainModeInEveryRotation(sets);
    }

    private static boolean sameLines(List<Barcode> a, List<Barcode> b) {
        if (a.size() != b.size()) return false;
        for (int i = 0; i < a.size(); ++i) {
            if (!a.get(i).text().equals(b.get(i).text()) || a.get(i).blurred() != b.get(i).blurred()) return false;
            float[] p = a.get(i).line(), q = b.get(i).line();
            for (int k = 0; k < 4; ++k)
                if (Math.abs(p[k] - q[k]) > 1e-3f) return false;
        }
        return true;
    }

    // Plain mode reads the band across the upright frame's centre row,
    // whichever way the plane lies.
    private static void plainModeInEveryRotation(Map<String, List<ReaderFrames.Frame>> sets) {
        int read = 0, frames = 0;
        try (VexoReader reader = new VexoReader(new ReaderOptions().withMode(ReaderOptions.Mode.PLAIN))) {
            for (String set : new String[] {"sharp", "blurred"})
                for (ReaderFrames.Frame f : sets.get(set)) {
                    ++frames;
                    int w = f.width, h = f.height;
                    List<Barcode> upright = reader.read(f.pixels, w, h);
                    read += upright.isEmpty() ? 0 : 1;
                    for (Barcode b : upright) {
                        check(b.text().equals(f.truth) && !b.hasCorners(),
                              f + " plain: " + b + " (rendered " + f.truth + ")");
                        // The HMM decoder's plain reading has no line: it reads the band whole.
                        float[] line = b.line();
                        if (b.blurred()) continue;
                        check(Math.abs(line[1] - h / 2f) < 16 && Math.abs(line[3] - h / 2f) < 16 && line[0] < line[2],
                              f + " plain: the line read " + Arrays.toString(line) + " crosses the centre row");
                    }
                    for (int rotation : ROTATIONS) {
                        int pw = ReaderFrames.planeWidth(w, h, rotation), ph = ReaderFrames.planeHeight(w, h, rotation);
                        byte[] plane = ReaderFrames.plane(f.pixels, w, h, rotation, pw + PADDING, rotation);
                        List<Barcode> turned = reader.read(ReaderFrames.direct(plane, 7), pw, ph, pw + PADDING, rotation);
                        // The line read turns into the plane and back: the same
                        // floats to their last bits.
                        check(sameLines(turned, upright),
                              f + " plain, rotation " + rotation + ": " + describe(turned) + " instead of "
                                  + describe(upright));
                    }
                }
        }
        check(read * 2 >= frames, "plain mode reads at least half the frames upright: " + read + " of " + frames);
    }

    // --- bad inputs -------------------------------------------------------------

    private static final int W = 640, H = 480;
    private static final String DIGITS = Ean13Frames.withCheckDigit("400638133393");

    /** One call and its outcome: an exception of a class, or the frame's number (null: nothing read). */
    private static final class Case {
        final String what;
        final Class<? extends Throwable> throwsClass;
        final String reads;
        final Supplier<List<Barcode>> call;

        Case(String what, Class<? extends Throwable> throwsClass, String reads, Supplier<List<Barcode>> call) {
            this.what = what;
            this.throwsClass = throwsClass;
            this.reads = reads;
            this.call = call;
        }
    }

    private static Case fails(String what, Class<? extends Throwable> c, Supplier<List<Barcode>> call) {
        return new Case(what, c, null, call);
    }

    private static Case reads(String what, String digits, Supplier<List<Barcode>> call) {
        return new Case(what, null, digits, call);
    }

    private static void run(Case c) {
        try {
            List<Barcode> found = c.call.get();
            if (c.throwsClass != null) {
                check(false, c.what + ": no " + c.throwsClass.getSimpleName() + ", read " + describe(found));
                return;
            }
            boolean ok = c.reads == null ? found.isEmpty()
                                         : found.size() == 1 && found.get(0).text().equals(c.reads);
            check(ok, c.what + ": read " + describe(found) + (c.reads == null ? " instead of nothing" : " instead of " + c.reads));
        } catch (RuntimeException e) {
            check(c.throwsClass != null && c.throwsClass.isInstance(e) && e.getMessage() != null,
                  c.what + ": " + e + (c.throwsClass == null ? "" : " instead of " + c.throwsClass.getSimpleName()));
        }
    }

    private static void inputs() {
        final byte[] frame = Ean13Frames.frame(DIGITS, W, H, 4);
        final ByteBuffer direct = ReaderFrames.direct(frame, 0);
        final int stride = W + 40;
        final byte[] padded = ReaderFrames.plane(frame, W, H, 0, stride, 3); // exactly (H-1) x stride + W bytes
        final Class<IllegalArgumentException> bad = IllegalArgumentException.class;
        final VexoReader reader = new VexoReader();
        final VexoReader closed = new VexoReader(new ReaderOptions().withAlgorithm(ReaderOptions.Algorithm.SCANLINE));
        closed.close();
        closed.close(); // a second close does nothing
        check(closed.isClosed() && !reader.isClosed(), "isClosed tells a closed reader");
        final ByteBuffer shortLimit = ReaderFrames.direct(frame, 0);
        shortLimit.limit(W * H - 1); // the bytes past the limit are not the plane's
        final ByteBuffer heap = ByteBuffer.allocate(frame.length + 9);
        heap.position(9);
        heap.put(frame).position(9);
        final ByteBuffer sliced = ByteBuffer.wrap(new byte[frame.length + 5]);
        sliced.position(5);
        final ByteBuffer slice = sliced.slice(); // its array starts 5 bytes in
        slice.put(frame).rewind();

        Case[] cases = {
            fails("a closed reader, direct buffer", IllegalStateException.class,
                  () -> closed.read(direct, W, H, W, 0)),
            fails("a closed reader, array", IllegalStateException.class, () -> closed.read(frame, W, H)),
            fails("a closed reader, null buffer", IllegalStateException.class,
                  () -> closed.read((ByteBuffer) null, W, H, W, 0)),
            fails("null buffer", bad, () -> reader.read((ByteBuffer) null, W, H, W, 0)),
            fails("null array", bad, () -> reader.read((byte[]) null, W, H)),
            fails("direct buffer one byte short", bad,
                  () -> reader.read(ByteBuffer.allocateDirect(W * H - 1), W, H, W, 0)),
            fails("array one byte short", bad, () -> reader.read(Arrays.copyOf(frame, W * H - 1), W, H)),
            fails("direct buffer one byte short of its limit", bad, () -> reader.read(shortLimit, W, H, W, 0)),
            fails("direct buffer whose position leaves one byte too few", bad,
                  () -> reader.read((ByteBuffer) ReaderFrames.direct(frame, 0).position(1), W, H, W, 0)),
            fails("padded plane one byte short", bad,
                  () -> reader.read(Arrays.copyOf(padded, padded.length - 1), W, H, stride, 0)),
            fails("width 0", bad, () -> reader.read(direct, 0, H, W, 0)),
            fails("height 0", bad, () -> reader.read(direct, W, 0, W, 0)),
            fails("negative width", bad, () -> reader.read(frame, -W, H, W, 0)),
            fails("width 65536", bad, () -> reader.read(ByteBuffer.allocateDirect(65536), 65536, 1, 65536, 0)),
            fails("height 65536", bad, () -> reader.read(new byte[65536], 1, 65536, 1, 0)),
            fails("row stride below the width", bad, () -> reader.read(direct, W, H, W - 1, 0)),
            fails("row stride past the int range over the rows", bad,
                  () -> reader.read(direct, W, 2, Integer.MAX_VALUE, 0)),
            fails("rotation 45", bad, () -> reader.read(direct, W, H, W, 45)),
            fails("rotation -90", bad, () -> reader.read(frame, W, H, W, -90)),
            fails("rotation 360", bad, () -> reader.read(frame, W, H, W, 360)),
            fails("read-only heap buffer (no accessible array)", bad,
                  () -> reader.read(ByteBuffer.wrap(frame).asReadOnlyBuffer(), W, H, W, 0)),
            reads("padded plane, the last row only width bytes", DIGITS, () -> reader.read(padded, W, H, stride, 0)),
            reads("heap buffer from position 9", DIGITS, () -> reader.read(heap, W, H, W, 0)),
            reads("heap buffer sliced 5 bytes into its array", DIGITS, () -> reader.read(slice, W, H, W, 0)),
            reads("read-only direct buffer", DIGITS, () -> reader.read(direct.asReadOnlyBuffer(), W, H, W, 0)),
            reads("a 1 x 1 frame", null, () -> reader.read(new byte[1], 1, 1)),
            reads("a 65535 x 1 frame", null, () -> reader.read(ReaderFrames.direct(new byte[65535], 0), 65535, 1, 65535, 90)),
            reads("a 1 x 65535 frame", null, () -> reader.read(new byte[65535], 1, 65535, 1, 270)),
            reads("a frame without a barcode", null, () -> reader.read(Ean13Frames.empty(W, H), W, H)),
            reads("plain mode, the band far below the frame", null, () -> {
                try (VexoReader far = new VexoReader(new ReaderOptions().withMode(ReaderOptions.Mode.PLAIN)
                                                         .withRowOffset(100000))) {
                    return far.read(direct, W, H, W, 90);
                }
            }),
            fails("a missing template model file", bad, () -> {
                new VexoReader(new ReaderOptions().withModels("no/such/templates.bin", "no/such/blur.bin")).close();
                return Collections.emptyList();
            }),
            fails("a device profile out of range", bad, () -> {
                new VexoReader(new ReaderOptions().withDeviceProfile(99)).close();
                return Collections.emptyList();
            }),
            fails("null options", bad, () -> {
                new VexoReader(null).close();
                return Collections.emptyList();
            }),
            // After all of them the reader still reads.
            reads("direct buffer after the bad calls", DIGITS, () -> reader.read(direct, W, H, W, 0)),
        };
        for (Case c : cases) run(c);
        reader.close();
    }

    // --- threads ----------------------------------------------------------------

    /** One read: a frame, handed over turned by rotation in a padded direct buffer or packed in an array. */
    private static final class Job {
        final ReaderFrames.Frame frame;
        final int rotation;
        final ByteBuffer plane; // null: the packed array
        final int pw, ph;

        Job(ReaderFrames.Frame frame, int rotation, boolean direct) {
            this.frame = frame;
            this.rotation = rotation;
            pw = ReaderFrames.planeWidth(frame.width, frame.height, rotation);
            ph = ReaderFrames.planeHeight(frame.width, frame.height, rotation);
            plane = direct ? ReaderFrames.direct(ReaderFrames.plane(frame.pixels, frame.width, frame.height,
                                                                     rotation, pw + PADDING, rotation), 0)
                           : null;
        }

        List<Barcode> run(VexoReader reader) {
            // Each thread reads through a view of its own: a buffer's position is not shared.
            return plane == null ? reader.read(frame.pixels, frame.width, frame.height)
                                 : reader.read(plane.duplicate(), pw, ph, pw + PADDING, rotation);
        }

        @Override
        public String toString() { return frame + " rotation " + rotation + (plane == null ? " array" : " direct"); }
    }

    private static void threads() throws Exception {
        List<Job> jobs = new ArrayList<>();
        for (ReaderFrames.Frame f : allFrames(ReaderFrames.loadFromProperty())) {
            jobs.add(new Job(f, 0, false));
            jobs.add(new Job(f, f.width == ReaderFrames.W ? 90 : 180, true));
        }
        List<String> expected = new ArrayList<>();
        int valid = 0;
        try (VexoReader one = new VexoReader()) {
            for (Job job : jobs) {
                List<Barcode> found = job.run(one);
                valid += found.size();
                expected.add(describe(found));
            }
        }
        check(valid > jobs.size() / 2, "one reader reads most of the frames: " + valid + " barcodes in "
                                           + jobs.size() + " reads");
        // Eight readers, each on its own thread, built at once and reading the
        // jobs from a starting point of their own, so that frames follow each
        // other in different orders.
        inThreads(8, 3, jobs, expected, null, "own reader");
        try (VexoReader shared = new VexoReader()) {
            inThreads(4, 2, jobs, expected, shared, "shared reader");
        }
    }

    private static void inThreads(int count, int rounds, List<Job> jobs, List<String> expected, VexoReader shared,
                                  String what) throws InterruptedException {
        CountDownLatch start = new CountDownLatch(count);
        Thread[] pool = new Thread[count];
        int[] mismatches = new int[count];
        Throwable[] thrown = new Throwable[count];
        for (int t = 0; t < count; ++t) {
            final int id = t;
            pool[t] = new Thread(() -> {
                VexoReader reader = shared != null ? shared : new VexoReader();
                try {
                    start.countDown();
                    start.await();
                    for (int round = 0; round < rounds; ++round)
                        for (int k = 0; k < jobs.size(); ++k) {
                            int j = (k + id * 5 + round) % jobs.size();
                            String got = describe(jobs.get(j).run(reader));
                            if (!got.equals(expected.get(j))) {
                                if (mismatches[id]++ < 3)
                                    check(false, what + ", thread " + id + ", " + jobs.get(j) + ": " + got
                                                     + " instead of " + expected.get(j));
                            }
                        }
                } catch (Throwable e) {
                    thrown[id] = e;
                } finally {
                    if (shared == null) reader.close();
                }
            });
            pool[t].start();
        }
        for (Thread t : pool) t.join();
        for (int t = 0; t < count; ++t) {
            check(thrown[t] == null, what + ", thread " + t + " threw " + thrown[t]);
            check(mismatches[t] == 0, what + ", thread " + t + ": " + mismatches[t] + " readings differ");
        }
    }
}
