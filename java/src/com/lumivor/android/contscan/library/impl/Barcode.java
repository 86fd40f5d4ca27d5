package com.lumivor.android.contscan.library.impl;

import java.util.Arrays;

/** A barcode read by {@link VexoReader}: a value, in the upright frame's pixels. */
public final class Barcode {
    /** The symbologies read, in the library's order. */
    public enum Format {
        EAN_13("EAN-13"), UPC_A("UPC-A"), EAN_8("EAN-8"), UPC_E("UPC-E");

        private final String label;

        Format(String label) { this.label = label; }

        @Override
        public String toString() { return label; }
    }

    private final Format format;
    private final String text;
    private final String addOn;
    private final float confidence;
    private final boolean blurred;
    private final float[] corners;
    private final float[] line;

    // Made by the native reader: the format's ordinal, the corners as x, y
    // pairs (null when the symbol's box is not known), the line read as start
    // and end.
    Barcode(int format, String text, String addOn, float confidence, boolean blurred, float[] corners, float[] line) {
        this.format = Format.values()[format];
        this.text = text;
        this.addOn = addOn;
        this.confidence = confidence;
        this.blurred = blurred;
        this.corners = corners;
        this.line = line;
    }

    public Format format() { return format; }

    /** The digits, check digit included. */
    public String text() { return text; }

    /** The 2 or 5 digits of an EAN-2 or EAN-5 add-on right of the symbol, else "". */
    public String addOn() { return addOn; }

    /** The decoder's probability of the reading, at most 1. */
    public float confidence() { return confidence; }

    /** Read by the HMM decoder, from a blurred frame. */
    public boolean blurred() { return blurred; }

    /** Whether the symbol's box is known (the scan finds it; the plain mode reads a line). */
    public boolean hasCorners() { return corners != null; }

    /**
     * The box's corners, x0, y0, ..., x3, y3: the start of the first bar at the
     * top and at the bottom of the bars, then the end of the last bar at the
     * bottom and at the top, in the upright frame; null when not known.
     */
    public float[] corners() { return corners == null ? null : corners.clone(); }

    /**
     * The start of the first bar and the end of the last along the line read:
     * x0, y0, x1, y1; all 0 for a plain-mode reading whose extent was not
     * measured.
     */
    public float[] line() { return line.clone(); }

    @Override
    public String toString() {
        return format + " " + text + (addOn.isEmpty() ? "" : " " + addOn) + (blurred ? " (blurred)" : "")
            + (corners == null ? "" : " " + Arrays.toString(corners));
    }
}
