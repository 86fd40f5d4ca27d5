package com.lumivor.android.contscan.library.impl;

/** What {@link VexoBarcodeDecoder#decode} writes: the reading of one frame. */
public class DecodeResult {
    /** Values of {@link #bcType} and of the expected type passed to decode. */
    public static final int NONE = -1;
    public static final int EAN13 = 0;
    public static final int UPCA = 1;
    public static final int EAN8 = 2;
    public static final int UPCE = 3;

    /** The digits read; 13 hyphens when nothing was read. Must not be null, or decode writes nothing. */
    public String barcode = "";
    /** A complete reading with a correct check digit. */
    public boolean valid;
    /** The decoder's score of the reading. */
    public float score;
    /** Confidence, at most 1. */
    public float probability;
    /** Left end of the symbol as a fraction of the frame width. */
    public float leftPos = 1.0f;
    /** Right end; leftPos greater than rightPos means no extent is known. */
    public float rightPos;
    /** Type of the reading, {@link #NONE} when nothing was read. */
    public int bcType = NONE;
    /** The frame looked promising: worth another try with the next frame. */
    public boolean promising;
    /** leftPos and rightPos hold the measured extent of the symbol. */
    public boolean hasBounds;
    /** The reading came from the decoder for blurred frames. */
    public boolean usedWholeImageWidth;

    @Override
    public String toString() {
        return String.format("%s valid=%b score=%.4f probability=%.4f pos=[%.4f, %.4f] bcType=%d"
                                 + " promising=%b hasBounds=%b usedWholeImageWidth=%b",
                             barcode, valid, score, probability, leftPos, rightPos, bcType, promising,
                             hasBounds, usedWholeImageWidth);
    }
}
