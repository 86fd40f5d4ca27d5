package com.lumivor.android.contscan.library.impl;

import java.awt.image.BufferedImage;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.management.ManagementFactory;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import javax.imageio.ImageIO;

/**
 * The time of a read through VexoReader (a direct buffer) against the C++
 * reader's (web_native_read, the shared library called from C++) on the
 * same 640 x 480 grey frames, a sharp and a blurred set. Both are timed
 * alike, each in its own process: one read untimed, then reads until 20 ms
 * have passed, the mean per read; the table gives the median over the
 * frames. Then what a read of a 1920 x 1080 direct plane costs in memory.
 *
 *   java -cp vexo-java.jar:vexo-java-test.jar -Djava.library.path=LIB \
 *       com.lumivor.android.contscan.library.impl.VexoReaderBench VEXO_SYNTH WEB_NATIVE_READ DIR [COUNT]
 */
public final class VexoReaderBench {
    private static final int W = 640, H = 480;
    private static final long WINDOW_NS = 20_000_000L;

    public static void main(String[] args) throws Exception {
        if (args.length < 3) {
            System.err.println("usage: VexoReaderBench VEXO_SYNTH WEB_NATIVE_READ DIR [FRAMES]");
            System.exit(2);
        }
        String synth = args[0], nativeRead = args[1];
        Path dir = Paths.get(args[2]);
        String count = args.length > 3 ? args[3] : "30";
        Map<String, String[]> sets = new LinkedHashMap<>();
        sets.put("sharp", new String[] {"--noise", "2", "--rotate", "-15:15", "--seed", "41"});
        sets.put("blurred 1.1", new String[] {"--noise", "1", "--blur", "1.1", "--seed", "42"});

        List<String> table = new ArrayList<>();
        table.add(String.format("%-12s %6s %6s %12s %12s %7s %13s", "frames", "count", "read", "C++ us", "Java us",
                                "ratio", "same numbers"));
        for (Map.Entry<String, String[]> set : sets.entrySet()) {
            Path out = dir.resolve(set.getKey().replace(' ', '-'));
            List<String> command = new ArrayList<>(Arrays.asList(synth, "--out-dir", out.toString(), "--count", count));
            command.addAll(Arrays.asList(set.getValue()));
            ReaderFrames.run(command.toArray(new String[0]));
            List<Path> raw = rawFrames(out);

            // The C++ reader in its own process, then the Java reader in this one.
            List<String> nativeCommand = new ArrayList<>(Arrays.asList(nativeRead, "" + W, "" + H, "grey", "hybrid"));
            for (Path p : raw) nativeCommand.add(p.toString());
            List<String[]> cpp = lines(nativeCommand);
            double[] cppUs = new double[raw.size()], javaUs = new double[raw.size()];
            int same = 0, read = 0;
            try (VexoReader reader = new VexoReader()) {
                for (int i = 0; i < raw.size(); ++i) {
                    ByteBuffer plane = ReaderFrames.direct(Files.readAllBytes(raw.get(i)), 0);
                    List<Barcode> found = reader.read(plane, W, H, W, 0);
                    long start = System.nanoTime(), now;
                    long reads = 0;
                    do {
                        found = reader.read(plane, W, H, W, 0);
                        ++reads;
                        now = System.nanoTime();
                    } while (now - start < WINDOW_NS);
                    javaUs[i] = (now - start) / 1e3 / reads;
                    cppUs[i] = Double.parseDouble(cpp.get(i)[1]);
                    String cppNumbers = cpp.get(i).length > 2 ? cpp.get(i)[2] : "";
                    same += cppNumbers.equals(numbers(found)) ? 1 : 0;
                    read += found.isEmpty() ? 0 : 1;
                }
            }
            double c = median(cppUs), j = median(javaUs);
            table.add(String.format("%-12s %6d %6d %12.1f %12.1f %7.3f %13s", set.getKey(), raw.size(), read, c, j,
                                    j / c, same + " of " + raw.size()));
        }
        System.out.println("median time of a read, 640 x 480 grey, hybrid decoder; ratio Java / C++");
        for (String row : table) System.out.println(row);
        directPlaneMemory();
    }

    // Each PNG of a vexo-synth batch as a raw grey file beside it.
    private static List<Path> rawFrames(Path dir) throws IOException {
        List<Path> out = new ArrayList<>();
        try (Stream<Path> files = Files.list(dir)) {
            for (Path png : files.filter(p -> p.toString().endsWith(".png")).sorted().toArray(Path[]::new)) {
                BufferedImage image = ImageIO.read(png.toFile());
                Path raw = Paths.get(png.toString().replace(".png", ".grey"));
                Files.write(raw, ReaderFrames.grey(image));
                out.add(raw);
            }
        }
        return out;
    }

    private static List<String[]> lines(List<String> command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        List<String[]> out = new ArrayList<>();
        try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = r.readLine()) != null;) out.add(line.split("\t", -1));
        }
        if (p.waitFor() != 0) throw new IOException(command.get(0) + " exited with " + p.exitValue());
        return out;
    }

    private static String numbers(List<Barcode> found) {
        StringBuilder s = new StringBuilder();
        for (Barcode b : found) s.append(s.length() == 0 ? "" : ",").append(b.text());
        return s.toString();
    }

    private static double median(double[] values) {
        double[] v = values.clone();
        Arrays.sort(v);
        return v.length % 2 == 1 ? v[v.length / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    }

    /**
     * A 1920 x 1080 plane in a direct buffer, read 200 times: the Java heap
     * bytes the thread allocates per read (a copy of the plane would be 2 MB)
     * and the resident memory after the first read and after the last (a
     * copy into fresh native memory would grow it, or fault in 2 MB a read).
     */
    private static void directPlaneMemory() {
        final int w = 1920, h = 1080, reads = 200;
        byte[] upright = Ean13Frames.frame(Ean13Frames.withCheckDigit("400638133393"), w, h, 9);
        ByteBuffer plane = ReaderFrames.direct(upright, 0);
        com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        long id = Thread.currentThread().getId();
        try (VexoReader reader = new VexoReader()) {
            int found = reader.read(plane, w, h, w, 0).size();
            long rss = ReaderFrames.residentKb();
            long faults = minorFaults();
            long heap = threads.getThreadAllocatedBytes(id);
            for (int i = 0; i < reads; ++i) found += reader.read(plane, w, h, w, 0).size();
            heap = threads.getThreadAllocatedBytes(id) - heap;
            faults = minorFaults() - faults;
            long grown = ReaderFrames.residentKb() - rss;
            System.out.printf("%n1920 x 1080 direct plane (%d bytes), %d reads (%d barcodes): %.0f bytes of Java heap"
                              + " a read, %+d kB resident, %.1f page faults a read%n",
                              w * h, reads, found, heap / (double) reads, grown, faults / (double) reads);
        }
    }

    // The process's minor page faults, field 10 of /proc/self/stat.
    private static long minorFaults() {
        try {
            String stat = new String(Files.readAllBytes(Paths.get("/proc/self/stat")), StandardCharsets.UTF_8);
            String[] fields = stat.substring(stat.lastIndexOf(')') + 2).split(" ");
            return Long.parseLong(fields[7]);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }
}
