package com.lumivor.android.contscan.library.impl;

import java.nio.ByteBuffer;
import java.util.List;

/**
 * Leaks: 100 000 reads of a 640 x 480 frame by one reader (direct buffers,
 * upright and turned, and arrays in turn), then 2 000 readers made and
 * closed, the process's resident memory printed after a warm-up and after
 * each half. Fails when it grew by 1 MB or more, or when a read did not give
 * the frame's number. Run with a fixed, pre-touched heap (-Xms = -Xmx,
 * -XX:+AlwaysPreTouch) and -Xint, so that neither the Java heap's growth nor
 * the JIT compiler's memory is counted.
 */
public final class VexoReaderSoak {
    private static final int W = 640, H = 480;
    private static final int READS = 100_000, WARM_UP = 1_000, READERS = 2_000;
    private static final long BOUND_KB = 1024;

    public static void main(String[] args) {
        String digits = Ean13Frames.withCheckDigit("590123412345");
        byte[] frame = Ean13Frames.frame(digits, W, H, 4);
        ByteBuffer upright = ReaderFrames.direct(frame, 0);
        int stride = H + 32; // the plane of a portrait camera: H wide, W tall, rows padded
        ByteBuffer turned = ReaderFrames.direct(ReaderFrames.plane(frame, W, H, 90, stride, 1), 0);
        boolean ok = true;
        int wrong = 0;

        try (VexoReader reader = new VexoReader()) {
            long warm = 0;
            for (int i = 0; i < READS; ++i) {
                if (i == WARM_UP) warm = report("after " + WARM_UP + " reads");
                List<Barcode> found;
                switch (i % 3) {
                case 0: found = reader.read(upright, W, H, W, 0); break;
                case 1: found = reader.read(turned, H, W, stride, 90); break;
                default: found = reader.read(frame, W, H); break;
                }
                if (found.size() != 1 || !found.get(0).text().equals(digits)) ++wrong;
            }
            ok &= grewLittle("after " + READS + " reads", warm);
        }
        if (wrong > 0) {
            System.out.println("FAILED: " + wrong + " reads did not give " + digits);
            ok = false;
        }

        ReaderOptions scanLine = new ReaderOptions().withAlgorithm(ReaderOptions.Algorithm.SCANLINE);
        for (int i = 0; i < 100; ++i) new VexoReader(scanLine).close();
        long before = report("after 100 readers");
        for (int i = 0; i < READERS; ++i) {
            VexoReader reader = new VexoReader(scanLine);
            if (i % 100 == 0 && reader.read(upright, W, H, W, 0).size() != 1) {
                System.out.println("FAILED: reader " + i + " does not read the frame");
                ok = false;
            }
            reader.close();
        }
        ok &= grewLittle("after " + READERS + " more readers", before);
        System.out.println(ok ? "no growth of 1 MB or more" : "FAILED");
        System.exit(ok ? 0 : 1);
    }

    /** Prints the resident memory in kB, and returns it. */
    private static long report(String when) {
        long kb = ReaderFrames.residentKb();
        System.out.println("VmRSS " + when + ": " + kb + " kB");
        return kb;
    }

    /** Prints and checks the growth of the resident memory since `before` kB. */
    private static boolean grewLittle(String when, long before) {
        long growth = ReaderFrames.residentKb() - before;
        boolean ok = growth < BOUND_KB;
        System.out.println("VmRSS " + when + ": " + (growth >= 0 ? "+" : "") + growth + " kB"
                           + (ok ? "" : " (FAILED: 1 MB or more)"));
        return ok;
    }
}
