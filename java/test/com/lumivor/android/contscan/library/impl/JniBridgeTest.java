package com.lumivor.android.contscan.library.impl;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/**
 * Drives libVexoBarcodeDecoder through its Java interface, as an application
 * would. Run with -Djava.library.path pointing at the library; exits with 1
 * after listing every failed check.
 */
public final class JniBridgeTest {
    private static final int W = 640;
    private static final int H = 480;
    private static final String FIRST = Ean13Frames.withCheckDigit("400638133393");
    private static final String SECOND = Ean13Frames.withCheckDigit("590123412345");

    private static final List<String> failures = new ArrayList<>();
    private static int checks;

    public static void main(String[] args) {
        startupOfBothKinds();
        scanRecommendation();
        decodesUprightAndTurnedFrames();
        fixedFocusHandleReadsBlurredFrames();
        nullBarcodeLeavesResultUntouched();
        handlesAreIndependent();
        badDecodeArgumentsDoNothing();
        resultWithoutTheFieldsThrows();
        rotationTable();
        badRotationArgumentsDoNothing();
        portraitPreviewTurnedAndDecoded();

        System.out.println(checks + " checks, " + failures.size() + " failed");
        for (String failure : failures) System.out.println("FAILED: " + failure);
        System.exit(failures.isEmpty() ? 0 : 1);
    }

    private static void check(boolean ok, String what) {
        ++checks;
        if (!ok) failures.add(what);
    }

    private static void checkEquals(Object expected, Object actual, String what) {
        check(expected.equals(actual), what + ": expected " + expected + ", got " + actual);
    }

    // --- helpers ------------------------------------------------------------

    /** A result whose every field differs from anything decode writes. */
    private static DecodeResult sentinel() {
        DecodeResult r = new DecodeResult();
        r.barcode = "untouched";
        r.valid = true;
        r.score = -7;
        r.probability = -7;
        r.leftPos = -7;
        r.rightPos = -7;
        r.bcType = 42;
        r.promising = true;
        r.hasBounds = true;
        r.usedWholeImageWidth = true;
        return r;
    }

    private static boolean untouched(DecodeResult r) { return r.toString().equals(sentinel().toString()); }

    private static DecodeResult decode(long handle, byte[] frame, boolean rotate180) {
        DecodeResult r = sentinel();
        VexoBarcodeDecoder.decode(handle, frame, W, H, r, DecodeResult.EAN13, (short)0, 0f, rotate180);
        return r;
    }

    private static void checkReads(DecodeResult r, String digits, String what) {
        check(r.valid && r.barcode.equals(digits), what + " reads " + digits + ": " + r);
        check(r.bcType == DecodeResult.EAN13 && r.hasBounds && r.leftPos < r.rightPos && r.leftPos > 0 &&
                  r.rightPos < 1 && r.probability > 0 && r.probability <= 1 && !r.usedWholeImageWidth,
              what + " fields: " + r);
    }

    // --- start-up and the processor check -------------------------------------

    private static void startupOfBothKinds() {
        long af = VexoBarcodeDecoder.startupAF();
        long naf = VexoBarcodeDecoder.startupNAF("no/such/templates.bin", "no/such/blur.bin");
        long nullPaths = VexoBarcodeDecoder.startupNAF(null, null); // taken as empty paths
        check(af != 0 && naf != 0 && nullPaths != 0, "start-up returns handles");
        check(af != naf && naf != nullPaths, "every start-up builds its own decoder");
        DecodeResult r = sentinel();
        VexoBarcodeDecoder.decode(nullPaths, Ean13Frames.frame(FIRST, W, H, 4), W, H, r, 0, (short)0, 0f,
                                  false);
        checkReads(r, FIRST, "a handle started with null paths decodes with its scan-line decoder");
        VexoBarcodeDecoder.shutdown(af);
        VexoBarcodeDecoder.shutdown(naf);
        VexoBarcodeDecoder.shutdown(nullPaths);
        VexoBarcodeDecoder.shutdown(0); // ignored
    }

    private static void scanRecommendation() {
        String arch = System.getProperty("os.arch");
        boolean recommended = VexoBarcodeDecoder.isScanRecommendedOnThisDevice();
        if (arch.matches("amd64|x86_64|x86|i[3-6]86|aarch64|arm64"))
            check(recommended, "scanning is recommended on " + arch);
        else
            System.out.println("isScanRecommendedOnThisDevice on " + arch + ": " + recommended);
    }

    // --- decoding -------------------------------------------------------------

    private static void decodesUprightAndTurnedFrames() {
        long handle = VexoBarcodeDecoder.startupAF();
        for (double moduleWidth : new double[] {4.0, 4.5}) {
            byte[] upright = Ean13Frames.frame(FIRST, W, H, moduleWidth);
            String what = "module " + moduleWidth;
            DecodeResult plain = decode(handle, upright, false);
            checkReads(plain, FIRST, what + " upright");
            // Handed over upside down with rotate180 the decoder sees the upright
            // frame again, so every field comes out the same.
            DecodeResult turned = decode(handle, Ean13Frames.turned(upright), true);
            checkEquals(plain.toString(), turned.toString(), what + " upside down with rotate180");
            // The bytes after width x height (the chroma planes of a YUV frame) are not read.
            byte[] yuv = Arrays.copyOf(upright, W * H * 3 / 2);
            Arrays.fill(yuv, W * H, yuv.length, (byte)17);
            checkEquals(plain.toString(), decode(handle, yuv, false).toString(), what + " YUV frame");
        }
        checkReads(decode(handle, Ean13Frames.frame(SECOND, W, H, 4), false), SECOND, "second code");
        // The expected type is tried first but the others follow.
        DecodeResult r = sentinel();
        VexoBarcodeDecoder.decode(handle, Ean13Frames.frame(FIRST, W, H, 4), W, H, r, DecodeResult.UPCE,
                                  (short)0, 0f, false);
        checkReads(r, FIRST, "expecting UPC-E");
        VexoBarcodeDecoder.shutdown(handle);
    }

    private static void fixedFocusHandleReadsBlurredFrames() {
        // Without model files the handle still reads a sharp frame with its
        // scan-line decoder.
        long withoutModels = VexoBarcodeDecoder.startupNAF("", "");
        checkReads(decode(withoutModels, Ean13Frames.frame(FIRST, W, H, 4), false), FIRST,
                   "a fixed-focus handle without models, sharp frame");
        VexoBarcodeDecoder.shutdown(withoutModels);

        String models = System.getProperty("vexo.models");
        if (models == null) {
            System.out.println("no -Dvexo.models: the blurred frames are not decoded");
            return;
        }
        long handle = VexoBarcodeDecoder.startupNAF(models + "/symbol_templates.bin", models + "/blur_model.bin");
        // Blurred a module and a tenth: the scan-line decoder's readings of such
        // frames are not trusted on their own, and the HMM decoder reads it.
        DecodeResult blurred = decode(handle, Ean13Frames.frame(FIRST, W, H, 3.5, 1.1), false);
        check(blurred.valid && blurred.barcode.equals(FIRST) && blurred.usedWholeImageWidth &&
                  blurred.bcType == DecodeResult.EAN13,
              "a fixed-focus handle reads a blurred frame with the HMM decoder: " + blurred);
        // The preview frame of a portrait phone, turned as an app turns it.
        DecodeResult again = decode(handle, Ean13Frames.turned(Ean13Frames.frame(FIRST, W, H, 3.5, 1.1)), true);
        checkEquals(blurred.toString(), again.toString(), "the blurred frame upside down with rotate180");
        DecodeResult nothing = decode(handle, Ean13Frames.empty(W, H), false);
        check(!nothing.valid, "a frame without a barcode reads nothing: " + nothing);
        VexoBarcodeDecoder.shutdown(handle);
    }

    private static void nullBarcodeLeavesResultUntouched() {
        long handle = VexoBarcodeDecoder.startupAF();
        DecodeResult r = sentinel();
        r.barcode = null;
        VexoBarcodeDecoder.decode(handle, Ean13Frames.frame(FIRST, W, H, 4), W, H, r, 0, (short)0, 0f, false);
        DecodeResult expected = sentinel();
        expected.barcode = null;
        checkEquals(expected.toString(), r.toString(), "a null barcode field leaves the result untouched");
        VexoBarcodeDecoder.shutdown(handle);
    }

    private static void handlesAreIndependent() {
        byte[] first = Ean13Frames.frame(FIRST, W, H, 4);
        byte[] second = Ean13Frames.frame(SECOND, W, H, 4.5);
        byte[] small = Ean13Frames.frame(SECOND, 400, 300, 2.5);
        long a = VexoBarcodeDecoder.startupAF();
        long b = VexoBarcodeDecoder.startupAF();
        checkReads(decode(a, first, false), FIRST, "handle a");
        checkReads(decode(b, second, false), SECOND, "handle b");
        DecodeResult r = sentinel(); // another frame size on b only
        VexoBarcodeDecoder.decode(b, small, 400, 300, r, 0, (short)0, 0f, false);
        checkReads(r, SECOND, "handle b, smaller frame");
        checkReads(decode(a, first, false), FIRST, "handle a again");
        VexoBarcodeDecoder.shutdown(a);
        checkReads(decode(b, first, false), FIRST, "handle b after a's shutdown");
        checkReads(decode(b, second, false), SECOND, "handle b after a's shutdown");
        VexoBarcodeDecoder.shutdown(b);
    }

    /** Arguments of one decode call. */
    private static final class DecodeArgs {
        final String what;
        final boolean zeroHandle;
        final byte[] frame;
        final int width, height;

        DecodeArgs(String what, boolean zeroHandle, byte[] frame, int width, int height) {
            this.what = what;
            this.zeroHandle = zeroHandle;
            this.frame = frame;
            this.width = width;
            this.height = height;
        }
    }

    // One rule for every entry point: a bad argument makes the call do nothing.
    private static void badDecodeArgumentsDoNothing() {
        long handle = VexoBarcodeDecoder.startupAF();
        byte[] frame = Ean13Frames.frame(FIRST, W, H, 4);
        DecodeArgs[] cases = {
            new DecodeArgs("handle 0", true, frame, W, H),
            new DecodeArgs("null frame", false, null, W, H),
            new DecodeArgs("frame one byte short", false, Arrays.copyOf(frame, W * H - 1), W, H),
            new DecodeArgs("width 0", false, frame, 0, H),
            new DecodeArgs("height 0", false, frame, W, 0),
            new DecodeArgs("negative width and height", false, frame, -W, -H),
            new DecodeArgs("negative height", false, frame, W, -1),
            // 65536 x 65536 is 0 in 32 bits, 46341 x 46341 just past the int range.
            new DecodeArgs("width x height wrapping to 0", false, frame, 65536, 65536),
            new DecodeArgs("width x height past the int range", false, frame, 46341, 46341),
        };
        for (DecodeArgs c : cases) {
            for (boolean rotate180 : new boolean[] {false, true}) {
                DecodeResult r = sentinel();
                VexoBarcodeDecoder.decode(c.zeroHandle ? 0 : handle, c.frame, c.width, c.height, r, 0,
                                          (short)0, 0f, rotate180);
                check(untouched(r), c.what + " leaves the result untouched: " + r);
            }
        }
        VexoBarcodeDecoder.decode(handle, frame, W, H, null, 0, (short)0, 0f, false); // null result: nothing
        // A sound call after all of them still reads.
        checkReads(decode(handle, frame, false), FIRST, "after the bad calls");
        VexoBarcodeDecoder.shutdown(handle);
    }

    /** Has every field but one. */
    static final class NoValidField {
        public String barcode = "";
        public float score, probability, leftPos, rightPos;
        public int bcType;
        public boolean promising, hasBounds, usedWholeImageWidth;
    }

    /** Has every name, one of the wrong type. */
    static final class IntBcTypeIsLong {
        public String barcode = "";
        public boolean valid;
        public float score, probability, leftPos, rightPos;
        public long bcType = 5;
        public boolean promising, hasBounds, usedWholeImageWidth;
    }

    // A result object lacking a field gets the JNI's NoSuchFieldError, and
    // nothing of it is written.
    private static void resultWithoutTheFieldsThrows() {
        long handle = VexoBarcodeDecoder.startupAF();
        byte[] frame = Ean13Frames.frame(FIRST, W, H, 4);
        NoValidField missing = new NoValidField();
        IntBcTypeIsLong mistyped = new IntBcTypeIsLong();
        for (Object result : new Object[] {missing, mistyped, "a string"}) {
            boolean thrown = false;
            try {
                VexoBarcodeDecoder.decode(handle, frame, W, H, result, 0, (short)0, 0f, false);
            } catch (NoSuchFieldError e) {
                thrown = true;
            }
            check(thrown, result.getClass().getSimpleName() + " as result throws NoSuchFieldError");
        }
        check(missing.barcode.equals("") && missing.score == 0,
              "nothing written to a result lacking a field");
        check(mistyped.barcode.equals("") && mistyped.bcType == 5,
              "nothing written to a result with a wrong type");
        checkReads(decode(handle, frame, false), FIRST, "after the exceptions");
        VexoBarcodeDecoder.shutdown(handle);
    }

    // --- frame rotation -------------------------------------------------------

    private static final byte[] PLANE = {1, 2, 3, 4, 5, 6}; // 3 x 2: 1 2 3 / 4 5 6

    private static byte[] rotate(byte[] source, int destLength, int frameWidth, int frameHeight, int rotation,
                                 int x, int y, int w, int h) {
        byte[] dest = new byte[destLength];
        Arrays.fill(dest, (byte)99);
        VexoBarcodeDecoder.YUV420ToRotatedLuminances(source, dest, frameWidth, frameHeight, rotation, x, y, w,
                                                     h);
        return dest;
    }

    private static void rotationTable() {
        Object[][] cases = {
            // rotation, region x, y, width, height, expected
            {0, 0, 0, 3, 2, new byte[] {1, 2, 3, 4, 5, 6}}, // the plane as it is
            {2, 0, 0, 3, 2, new byte[] {6, 5, 4, 3, 2, 1}}, // half turn
            {1, 0, 0, 2, 3, new byte[] {4, 1, 5, 2, 6, 3}}, // quarter turn clockwise
            {3, 0, 0, 2, 3, new byte[] {3, 6, 2, 5, 1, 4}}, // quarter turn counter-clockwise
            {7, 0, 0, 3, 2, new byte[] {1, 2, 3, 4, 5, 6}}, // any other value: not turned
            {0, 1, 0, 2, 2, new byte[] {2, 3, 5, 6}},       // plane columns 1..2
            {2, 1, 1, 2, 1, new byte[] {6, 5}},             // plane row 1, columns 1..2, turned
            {1, 0, 1, 2, 2, new byte[] {5, 2, 6, 3}},       // plane columns 1..2, quarter turn
            {3, 1, 0, 1, 3, new byte[] {6, 5, 4}},          // plane row 1, right to left
        };
        for (Object[] c : cases) {
            byte[] expected = (byte[])c[5];
            byte[] dest = rotate(PLANE, expected.length + 2, 3, 2, (int)c[0], (int)c[1], (int)c[2], (int)c[3],
                                 (int)c[4]);
            byte[] tail = {99, 99}; // bytes past c x d stay as they were
            check(Arrays.equals(Arrays.copyOf(dest, expected.length), expected) &&
                      Arrays.equals(Arrays.copyOfRange(dest, expected.length, dest.length), tail),
                  "rotation " + c[0] + " of region " + c[1] + "," + c[2] + "," + c[3] + "x" + c[4] + ": " +
                      Arrays.toString(dest));
        }
    }

    /** Arguments of one rotation call; a negative destLength passes a null destination. */
    private static final class RotateArgs {
        final String what;
        final byte[] source;
        final int destLength;
        final int[] ints; // frameWidth, frameHeight, rotation, x, y, width, height

        RotateArgs(String what, byte[] source, int destLength, int... ints) {
            this.what = what;
            this.source = source;
            this.destLength = destLength;
            this.ints = ints;
        }
    }

    private static void badRotationArgumentsDoNothing() {
        final int max = Integer.MAX_VALUE;
        RotateArgs[] cases = {
            new RotateArgs("null source", null, 8, 3, 2, 0, 0, 0, 3, 2),
            new RotateArgs("null destination", PLANE, -1, 3, 2, 0, 0, 0, 3, 2),
            new RotateArgs("region past the right edge", PLANE, 8, 3, 2, 0, 1, 0, 3, 2),
            new RotateArgs("region past the bottom", PLANE, 8, 3, 2, 2, 0, 1, 3, 2),
            // 3 x 2 fits the plane unturned, but a quarter turn reads 3 rows.
            new RotateArgs("quarter turn of an unturned-size region", PLANE, 8, 3, 2, 1, 0, 0, 3, 2),
            new RotateArgs("quarter turn past the right edge", PLANE, 8, 3, 2, 3, 0, 1, 2, 3),
            new RotateArgs("negative x", PLANE, 8, 3, 2, 0, -1, 0, 2, 2),
            new RotateArgs("negative y", PLANE, 8, 3, 2, 0, 0, -1, 2, 2),
            new RotateArgs("zero width", PLANE, 8, 3, 2, 0, 0, 0, 0, 2),
            new RotateArgs("negative height", PLANE, 8, 3, 2, 0, 0, 0, 3, -2),
            new RotateArgs("frame width 0", PLANE, 8, 0, 2, 0, 0, 0, 1, 1),
            new RotateArgs("source shorter than the plane", PLANE, 8, 3, 3, 0, 0, 0, 3, 2),
            new RotateArgs("destination shorter than the region", PLANE, 5, 3, 2, 0, 0, 0, 3, 2),
            new RotateArgs("sums past the int range", PLANE, 8, 3, 2, 0, max, max, 2, 2),
            new RotateArgs("plane size past the int range", PLANE, 8, 65536, 65536, 0, 0, 0, 3, 2),
        };
        for (RotateArgs c : cases) {
            byte[] dest = c.destLength < 0 ? null : new byte[c.destLength];
            byte[] before = dest == null ? null : dest.clone();
            if (dest != null) Arrays.fill(dest, (byte)99);
            if (before != null) Arrays.fill(before, (byte)99);
            int[] v = c.ints;
            VexoBarcodeDecoder.YUV420ToRotatedLuminances(c.source, dest, v[0], v[1], v[2], v[3], v[4], v[5],
                                                         v[6]);
            check(Arrays.equals(dest, before),
                  c.what + " leaves the destination untouched: " + Arrays.toString(dest));
        }
    }

    // A portrait preview: the sensor delivers the frame turned a quarter turn
    // counter-clockwise; a clockwise quarter turn of the whole plane gives back
    // the upright frame, which then decodes.
    private static void portraitPreviewTurnedAndDecoded() {
        byte[] upright = Ean13Frames.frame(SECOND, W, H, 4); // W x H
        int planeWidth = H, planeHeight = W;
        byte[] yuv = new byte[planeWidth * planeHeight * 3 / 2];
        new Random(1).nextBytes(yuv); // chroma planes of noise
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) yuv[(W - 1 - x) * planeWidth + y] = upright[y * W + x];
        byte[] luminances = new byte[W * H];
        VexoBarcodeDecoder.YUV420ToRotatedLuminances(yuv, luminances, planeWidth, planeHeight, 1, 0, 0, W, H);
        check(Arrays.equals(luminances, upright),
              "a quarter turn of the portrait plane gives the upright frame");
        long handle = VexoBarcodeDecoder.startupAF();
        checkReads(decode(handle, luminances, false), SECOND, "portrait preview");
        VexoBarcodeDecoder.shutdown(handle);
    }
}
