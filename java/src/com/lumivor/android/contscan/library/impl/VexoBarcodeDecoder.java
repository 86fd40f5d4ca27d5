package com.lumivor.android.contscan.library.impl;

/**
 * The native methods of libVexoBarcodeDecoder.
 *
 * <p>A decoder is a handle returned by {@link #startupNAF} or {@link #startupAF}
 * and freed by {@link #shutdown}. One handle serves one call at a time; give
 * each thread its own. Bad arguments (null arrays or objects, a handle of 0,
 * sizes below 1, a frame shorter than width x height, a rectangle outside the
 * plane) make a call do nothing: no exception is thrown and the result object
 * or destination array keeps what it held.
 */
public final class VexoBarcodeDecoder {
    static { System.loadLibrary("VexoBarcodeDecoder"); }

    private VexoBarcodeDecoder() {}

    /**
     * A decoder for a camera without autofocus, with the symbol template model
     * file and the blur model file of the HMM decoder (null is taken as an
     * empty path). Returns 0 when no decoder could be built.
     */
    public static native long startupNAF(String templateModelPath, String blurModelPath);

    /** A decoder for a camera with autofocus: the scan-line decoder alone. Returns 0 on failure. */
    public static native long startupAF();

    /** Frees the decoder; the handle must not be used afterwards. A handle of 0 is ignored. */
    public static native void shutdown(long handle);

    /**
     * Decodes the first width x height bytes of frame (the luminance plane of a
     * YUV 4:2:0 preview frame), turned by 180 degrees first when rotate180 is
     * set, and writes the reading into the fields of result (a
     * {@link DecodeResult} or any object with the same ten fields). bcType is
     * the type expected ({@link DecodeResult#EAN13} ...), tried first;
     * rowOffset moves the decoded band down from the centre row; curvature is
     * the angle in degrees of a label on a can (0 flat, below 0 try several).
     * Nothing is written when result's "barcode" field is null.
     */
    public static native void decode(long handle, byte[] frame, int width, int height, Object result,
                                     int bcType, short rowOffset, float curvature, boolean rotate180);

    /**
     * Copies the regionWidth x regionHeight rectangle at (regionX, regionY) of
     * the frameWidth-byte-wide luminance plane at the start of source into the
     * start of destination, regionHeight rows of regionWidth bytes, turned by
     * rotation: 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn
     * counter-clockwise, any other value none. For rotations 1 and 3 regionX and
     * regionWidth count rows of the plane and regionY and regionHeight columns.
     */
    public static native void YUV420ToRotatedLuminances(byte[] source, byte[] destination, int frameWidth,
                                                        int frameHeight, int rotation, int regionX,
                                                        int regionY, int regionWidth, int regionHeight);

    /** Whether the processor suits continuous scanning: x86, or ARM from ARMv7 on. */
    public static native boolean isScanRecommendedOnThisDevice();
}
