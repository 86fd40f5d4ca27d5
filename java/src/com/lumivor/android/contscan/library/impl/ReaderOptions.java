package com.lumivor.android.contscan.library.impl;

import java.util.Arrays;

/**
 * How a {@link VexoReader} reads: an immutable value, changed by its with
 * methods.
 *
 * <pre>
 * new ReaderOptions().withFormats(Barcode.Format.EAN_13, Barcode.Format.UPC_A)
 *     .withModels(templatesFile.getPath(), blurModelFile.getPath())
 * </pre>
 */
public final class ReaderOptions {
    public enum Algorithm {
        /** The scan-line decoder alone: sharp frames, no model files. */
        SCANLINE,
        /** The scan-line decoder, and the HMM decoder for blurred frames (the default). */
        HYBRID,
        /** The HMM decoder alone. */
        HMM
    }

    public enum Mode {
        /** Every barcode anywhere in the frame, at any angle (the default). */
        SCAN,
        /** One band across the upright frame's centre row, as a viewfinder's line. */
        PLAIN
    }

    private final Algorithm algorithm;
    private final Mode mode;
    private final Barcode.Format[] formats;
    private final float curvature;
    private final int rowOffset;
    private final int deviceProfile;
    private final String templateModelPath;
    private final String blurModelPath;

    /** The hybrid decoder's scan of all four formats, with the library's default models. */
    public ReaderOptions() { this(Algorithm.HYBRID, Mode.SCAN, new Barcode.Format[0], 0f, 0, 0, "", ""); }

    private ReaderOptions(Algorithm algorithm, Mode mode, Barcode.Format[] formats, float curvature, int rowOffset,
                          int deviceProfile, String templateModelPath, String blurModelPath) {
        this.algorithm = algorithm;
        this.mode = mode;
        this.formats = formats;
        this.curvature = curvature;
        this.rowOffset = rowOffset;
        this.deviceProfile = deviceProfile;
        this.templateModelPath = templateModelPath;
        this.blurModelPath = blurModelPath;
    }

    public ReaderOptions withAlgorithm(Algorithm a) {
        return new ReaderOptions(notNull(a, "algorithm"), mode, formats, curvature, rowOffset, deviceProfile,
                                 templateModelPath, blurModelPath);
    }

    public ReaderOptions withMode(Mode m) {
        return new ReaderOptions(algorithm, notNull(m, "mode"), formats, curvature, rowOffset, deviceProfile,
                                 templateModelPath, blurModelPath);
    }

    /** The formats read, the first tried first; none for all four. */
    public ReaderOptions withFormats(Barcode.Format... f) {
        Barcode.Format[] copy = notNull(f, "formats").clone();
        for (Barcode.Format one : copy) notNull(one, "a format");
        return new ReaderOptions(algorithm, mode, copy, curvature, rowOffset, deviceProfile, templateModelPath,
                                 blurModelPath);
    }

    /** Degrees of a cylinder the label covers (a can); 0 flat, below 0 to try every angle. */
    public ReaderOptions withCurvature(float degrees) {
        return new ReaderOptions(algorithm, mode, formats, degrees, rowOffset, deviceProfile, templateModelPath,
                                 blurModelPath);
    }

    /** Plain mode: rows between the upright frame's centre row and the band. */
    public ReaderOptions withRowOffset(int rows) {
        return new ReaderOptions(algorithm, mode, formats, curvature, rows, deviceProfile, templateModelPath,
                                 blurModelPath);
    }

    /** 0 for a phone camera, 1 for a fixed-focus one. */
    public ReaderOptions withDeviceProfile(int profile) {
        return new ReaderOptions(algorithm, mode, formats, curvature, rowOffset, profile, templateModelPath,
                                 blurModelPath);
    }

    /** The hybrid and HMM decoders' model files (an app copies them from its assets into its files). */
    public ReaderOptions withModels(String templateModelPath, String blurModelPath) {
        return new ReaderOptions(algorithm, mode, formats, curvature, rowOffset, deviceProfile,
                                 notNull(templateModelPath, "templateModelPath"), notNull(blurModelPath, "blurModelPath"));
    }

    public Algorithm algorithm() { return algorithm; }
    public Mode mode() { return mode; }
    public Barcode.Format[] formats() { return formats.clone(); }
    public float curvature() { return curvature; }
    public int rowOffset() { return rowOffset; }
    public int deviceProfile() { return deviceProfile; }
    public String templateModelPath() { return templateModelPath; }
    public String blurModelPath() { return blurModelPath; }

    int[] formatOrdinals() {
        int[] out = new int[formats.length];
        for (int i = 0; i < formats.length; ++i) out[i] = formats[i].ordinal();
        return out;
    }

    @Override
    public String toString() {
        return "ReaderOptions[" + algorithm + ", " + mode + ", formats " + Arrays.toString(formats) + ", curvature "
            + curvature + ", row offset " + rowOffset + ", profile " + deviceProfile + "]";
    }

    private static <T> T notNull(T value, String what) {
        if (value == null) throw new IllegalArgumentException("ReaderOptions: " + what + " is null");
        return value;
    }
}
