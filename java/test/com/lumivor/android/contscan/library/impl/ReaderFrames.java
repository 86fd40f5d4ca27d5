package com.lumivor.android.contscan.library.impl;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import javax.imageio.ImageIO;

/**
 * The rendered frames the VexoReader tests read, and what the C++ reader
 * reads in them.
 *
 * Run as a program it makes them: {@code ReaderFrames SYNTH DECODE DIR}
 * renders grey 640 x 480 frames with vexo-synth (a sharp set at small angles,
 * a set blurred 1.1 modules), puts two sharp frames side by side into one
 * 1280 x 480 frame of two symbols, and writes vexo-decode's JSON readings of
 * them all to DIR/native.jsonl.
 */
final class ReaderFrames {
    static final int W = 640;
    static final int H = 480;
    static final String[] SETS = {"sharp", "blurred", "several"};

    private ReaderFrames() {}

    /** A grey frame: packed rows, and its readings by the C++ reader and by vexo-synth. */
    static final class Frame {
        final String name; // set/file
        final int width, height;
        final byte[] pixels;
        final List<Reading> expected; // the C++ reader, the same pixels
        // The C++ reader on the frame turned by 90, 180 and 270 degrees (the
        // planes of plane()), its points in the plane's pixels; 0: expected.
        final Map<Integer, List<Reading>> turned;
        final String truth; // the rendered number ("" for the two-symbol frame)

        Frame(String name, int width, int height, byte[] pixels, Map<Integer, List<Reading>> turned, String truth) {
            this.name = name;
            this.width = width;
            this.height = height;
            this.pixels = pixels;
            this.expected = turned.get(0);
            this.turned = turned;
            this.truth = truth;
        }

        @Override
        public String toString() { return name; }
    }

    /** One barcode as the C++ tool prints it. */
    static final class Reading {
        final String text, format;
        final float confidence;
        final boolean blurred;
        final float[] corners; // x0, y0, ..., x3, y3

        Reading(String text, String format, float confidence, boolean blurred, float[] corners) {
            this.text = text;
            this.format = format;
            this.confidence = confidence;
            this.blurred = blurred;
            this.corners = corners;
        }
    }

    // --- making the frames ----------------------------------------------------

    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: ReaderFrames VEXO_SYNTH VEXO_DECODE DIR");
            System.exit(2);
        }
        String synth = args[0], decode = args[1];
        Path dir = Paths.get(args[2]);
        for (String set : SETS) deleteTree(dir.resolve(set));
        Files.createDirectories(dir);
        run(synth, "--out-dir", dir.resolve("sharp").toString(), "--count", "8", "--seed", "21", "--noise", "2",
            "--rotate", "-20:20");
        run(synth, "--out-dir", dir.resolve("blurred").toString(), "--count", "6", "--seed", "22", "--noise", "1",
            "--blur", "1.1");
        Files.createDirectories(dir.resolve("several"));
        BufferedImage both = sideBySide(ImageIO.read(dir.resolve("sharp/0000.png").toFile()),
                                        ImageIO.read(dir.resolve("sharp/0005.png").toFile()));
        ImageIO.write(both, "png", dir.resolve("several/0000.png").toFile());
        // Every frame turned as a camera hands it over, for the C++ reader to
        // read the very plane the Java reader is given.
        Path turned = dir.resolve(TURNED);
        deleteTree(turned);
        Files.createDirectories(turned);
        for (String set : SETS)
            for (Path png : pngs(dir.resolve(set))) {
                BufferedImage image = ImageIO.read(png.toFile());
                int w = image.getWidth(), h = image.getHeight();
                for (int rotation : new int[] {90, 180, 270}) {
                    int pw = planeWidth(w, h, rotation), ph = planeHeight(w, h, rotation);
                    BufferedImage plane = new BufferedImage(pw, ph, BufferedImage.TYPE_BYTE_GRAY);
                    plane.getRaster().setDataElements(0, 0, pw, ph, plane(grey(image), w, h, rotation, pw, 0));
                    ImageIO.write(plane, "png", turned.resolve(turnedName(set, png, rotation)).toFile());
                }
            }

        List<String> command = new ArrayList<>(Arrays.asList(decode, "--all", "--json", "--curvature", "0"));
        for (String set : SETS) for (Path png : pngs(dir.resolve(set))) command.add(png.toString());
        for (Path png : pngs(turned)) command.add(png.toString());
        Path jsonl = dir.resolve("native.jsonl");
        ProcessBuilder pb = new ProcessBuilder(command).redirectOutput(jsonl.toFile())
                                .redirectError(ProcessBuilder.Redirect.INHERIT);
        int status = waitFor(pb.start());
        // 0: every frame read, 1: some read nothing; anything else is a failure.
        if (status > 1) throw new IOException("vexo-decode exited with " + status);
        System.out.println("frames and their readings in " + dir);
    }

    private static final String TURNED = "turned";

    private static String turnedName(String set, Path png, int rotation) {
        return set + "-" + png.getFileName().toString().replace(".png", "") + "-r" + rotation + ".png";
    }

    private static Path[] pngs(Path dir) throws IOException {
        try (Stream<Path> files = Files.list(dir)) {
            return files.filter(p -> p.toString().endsWith(".png")).sorted().toArray(Path[]::new);
        }
    }

    private static BufferedImage sideBySide(BufferedImage left, BufferedImage right) {
        BufferedImage out = new BufferedImage(left.getWidth() + right.getWidth(), left.getHeight(),
                                              BufferedImage.TYPE_BYTE_GRAY);
        out.getRaster().setRect(0, 0, left.getRaster());
        out.getRaster().setRect(left.getWidth(), 0, right.getRaster());
        return out;
    }

    static int run(String... command) throws IOException, InterruptedException {
        int status = waitFor(new ProcessBuilder(command).inheritIO().start());
        if (status != 0) throw new IOException(String.join(" ", command) + " exited with " + status);
        return status;
    }

    private static int waitFor(Process p) throws InterruptedException {
        if (!p.waitFor(120, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new IllegalStateException("a tool did not finish in 120 s");
        }
        return p.exitValue();
    }

    private static void deleteTree(Path p) throws IOException {
        if (!Files.exists(p)) return;
        try (Stream<Path> walk = Files.walk(p)) {
            for (Path q : walk.sorted((a, b) -> b.compareTo(a)).toArray(Path[]::new)) Files.delete(q);
        }
    }

    // --- reading them back ----------------------------------------------------

    // One barcode of a vexo-decode line: its digits, type, probability, decoder and corners.
    private static final Pattern BARCODE = Pattern.compile(
        "\"barcode\":\"(\\d+)\".*?\"type\":\"([^\"]+)\".*?\"probability\":([-0-9.eE]+).*?\"decoder\":\"(\\w+)\""
        + ".*?\"corners\":\\[\\[([^\\]]*)\\],\\[([^\\]]*)\\],\\[([^\\]]*)\\],\\[([^\\]]*)\\]\\]");
    private static final Pattern FILE = Pattern.compile("\"file\":\"([^\"]+)\"");

    /** Every frame of DIR with the C++ readings of native.jsonl, by set. */
    static Map<String, List<Frame>> load(Path dir) throws IOException {
        Map<String, List<Reading>> native_ = new LinkedHashMap<>();
        for (String line : Files.readAllLines(dir.resolve("native.jsonl"))) {
            Matcher f = FILE.matcher(line);
            if (!f.find()) throw new IOException("a vexo-decode line without a file: " + line);
            // With several barcodes, the list "barcodes" holds them all; the
            // fields before it repeat the first.
            int all = line.indexOf("\"barcodes\":");
            native_.put(Paths.get(f.group(1)).toAbsolutePath().normalize().toString(),
                        readings(all < 0 ? line : line.substring(all)));
        }
        Map<String, List<Frame>> sets = new LinkedHashMap<>();
        for (String set : SETS) {
            Map<String, String> truth = truths(dir.resolve(set).resolve("index.tsv"));
            List<Frame> frames = new ArrayList<>();
            for (Path png : pngs(dir.resolve(set))) {
                BufferedImage image = ImageIO.read(png.toFile());
                Map<Integer, List<Reading>> expected = new LinkedHashMap<>();
                expected.put(0, nativeOf(native_, png));
                for (int rotation : new int[] {90, 180, 270})
                    expected.put(rotation, nativeOf(native_, dir.resolve(TURNED).resolve(turnedName(set, png, rotation))));
                frames.add(new Frame(set + "/" + png.getFileName(), image.getWidth(), image.getHeight(), grey(image),
                                     expected, truth.getOrDefault(png.getFileName().toString(), "")));
            }
            if (frames.isEmpty()) throw new IOException("no frames in " + dir.resolve(set));
            sets.put(set, frames);
        }
        return sets;
    }

    private static List<Reading> nativeOf(Map<String, List<Reading>> native_, Path png) throws IOException {
        List<Reading> r = native_.get(png.toAbsolutePath().normalize().toString());
        if (r == null) throw new IOException("no C++ reading of " + png);
        return r;
    }

    /** The frames' folder the tests were given (-Dvexo.frames). */
    static Map<String, List<Frame>> loadFromProperty() throws IOException {
        String dir = System.getProperty("vexo.frames");
        if (dir == null) throw new IllegalStateException("-Dvexo.frames=DIR names the folder of the rendered frames");
        return load(Paths.get(dir));
    }

    private static List<Reading> readings(String text) {
        List<Reading> out = new ArrayList<>();
        Matcher m = BARCODE.matcher(text);
        while (m.find()) {
            float[] corners = new float[8];
            for (int i = 0; i < 4; ++i) {
                String[] xy = m.group(5 + i).split(",");
                corners[2 * i] = Float.parseFloat(xy[0]);
                corners[2 * i + 1] = Float.parseFloat(xy[1]);
            }
            out.add(new Reading(m.group(1), m.group(2), Float.parseFloat(m.group(3)), m.group(4).equals("hmm"),
                                corners));
        }
        return out;
    }

    // vexo-synth's index: file name to the number rendered.
    private static Map<String, String> truths(Path index) throws IOException {
        Map<String, String> out = new LinkedHashMap<>();
        if (!Files.exists(index)) return out;
        List<String> lines = Files.readAllLines(index);
        for (String line : lines.subList(1, lines.size())) {
            String[] cells = line.split("\t");
            out.put(cells[0], cells[1]);
        }
        return out;
    }

    /** The bytes of a grey image, packed rows. */
    static byte[] grey(BufferedImage image) {
        if (image.getType() != BufferedImage.TYPE_BYTE_GRAY)
            throw new IllegalArgumentException("not a grey image: type " + image.getType());
        byte[] data = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
        if (data.length != image.getWidth() * image.getHeight())
            throw new IllegalArgumentException("a grey raster with padded rows");
        return data;
    }

    // --- planes as a camera hands them over -----------------------------------

    /** The plane's sides for an upright width x height frame turned by rotation. */
    static int planeWidth(int width, int height, int rotation) { return rotation % 180 == 0 ? width : height; }

    static int planeHeight(int width, int height, int rotation) { return rotation % 180 == 0 ? height : width; }

    /**
     * The plane that, turned rotation degrees clockwise, is the upright
     * frame: rows of stride bytes, the bytes past each row's end random.
     */
    static byte[] plane(byte[] upright, int width, int height, int rotation, int stride, long seed) {
        int pw = planeWidth(width, height, rotation), ph = planeHeight(width, height, rotation);
        if (stride < pw) throw new IllegalArgumentException("stride below the plane's width");
        byte[] out = new byte[stride * (ph - 1) + pw];
        new Random(seed).nextBytes(out);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                int ux, uy; // the plane's pixel (x, y) in the upright frame
                switch (rotation) {
                case 90: ux = ph - 1 - y; uy = x; break;
                case 180: ux = width - 1 - x; uy = height - 1 - y; break;
                case 270: ux = y; uy = pw - 1 - x; break;
                default: ux = x; uy = y; break;
                }
                out[y * stride + x] = upright[uy * width + ux];
            }
        return out;
    }

    /** A direct buffer of the bytes from position `at` on, the bytes before it random. */
    static ByteBuffer direct(byte[] bytes, int at) {
        ByteBuffer b = ByteBuffer.allocateDirect(at + bytes.length);
        byte[] lead = new byte[at];
        new Random(at).nextBytes(lead);
        b.put(lead).put(bytes).position(at);
        return b;
    }

    /** The process's resident memory in kB, from /proc/self/status. */
    static long residentKb() {
        try {
            for (String line : Files.readAllLines(new File("/proc/self/status").toPath()))
                if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }
}
