package com.lumivor.android.contscan.library.impl;

import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * Reads EAN-13, UPC-A, EAN-8 and UPC-E barcodes from a camera's luminance
 * plane, anywhere in the frame and at any angle: the library's scan, over
 * the native vexo::Reader.
 *
 * <pre>
 * try (VexoReader reader = new VexoReader()) {
 *     for (Barcode b : reader.read(plane.getBuffer(), width, height, plane.getRowStride(), rotationDegrees))
 *         show(b.text(), b.corners());
 * }
 * </pre>
 *
 * A direct buffer is read where it lies, without a copy; its bytes from its
 * position on are the plane. An array is copied into the reader's buffer. The
 * band across the upright frame's centre row (plain mode, and the scan's band
 * for a blurred frame) is read from a turned copy. The barcodes' points are given in the upright
 * frame, the plane turned rotationDegrees clockwise (CameraX's
 * ImageInfo.getRotationDegrees()). A reader serves one call at a time (calls
 * from several threads wait for each other); give each thread its own for
 * reading in parallel. close() frees the native reader.
 */
public final class VexoReader implements AutoCloseable {
    static { System.loadLibrary("VexoBarcodeDecoder"); }

    private static final int MAX_SIDE = 65535;

    private final ReaderOptions options;
    private long handle;

    /** The hybrid decoder's scan with the library's default models. */
    public VexoReader() { this(new ReaderOptions()); }

    /**
     * @throws IllegalArgumentException when the options cannot be met (a model
     *     file that cannot be read, a profile out of range)
     */
    public VexoReader(ReaderOptions options) {
        if (options == null) throw new IllegalArgumentException("VexoReader: options is null");
        this.options = options;
        handle = nativeCreate(options.algorithm().ordinal(), options.mode().ordinal(), options.formatOrdinals(),
                              options.curvature(), options.rowOffset(), options.deviceProfile(),
                              options.templateModelPath(), options.blurModelPath());
    }

    public ReaderOptions options() { return options; }

    /**
     * The valid barcodes of a luminance plane, strongest first.
     *
     * @param luminance the plane, one byte a pixel, from its position on; a
     *     direct buffer is read in place, a heap buffer through its array (a
     *     read-only heap buffer, whose array is hidden, is refused)
     * @param rowStride bytes from one row to the next (at least width); the
     *     last row needs only width bytes
     * @param rotationDegrees 0, 90, 180 or 270: how far the plane turns
     *     clockwise to stand upright
     * @throws IllegalStateException when the reader is closed
     * @throws IllegalArgumentException for a buffer too small for the size,
     *     sides outside 1 to 65535, a stride below the width or another rotation
     */
    public synchronized List<Barcode> read(ByteBuffer luminance, int width, int height, int rowStride,
                                           int rotationDegrees) {
        checkOpen();
        if (luminance == null) throw new IllegalArgumentException("VexoReader: the buffer is null");
        check(luminance.remaining(), width, height, rowStride, rotationDegrees);
        if (!luminance.isDirect()) {
            if (!luminance.hasArray())
                throw new IllegalArgumentException("VexoReader: a heap buffer without an accessible array");
            return listOf(nativeReadArray(handle, luminance.array(), luminance.arrayOffset() + luminance.position(),
                                          width, height, rowStride, rotationDegrees));
        }
        return listOf(nativeReadBuffer(handle, luminance, luminance.position(), width, height, rowStride,
                                       rotationDegrees));
    }

    /**
     * The same for a plane in an array, from its first byte. The array is
     * copied into a buffer the reader keeps (so that no collection waits on
     * the decode); a direct buffer needs no copy.
     */
    public synchronized List<Barcode> read(byte[] luminance, int width, int height, int rowStride,
                                           int rotationDegrees) {
        checkOpen();
        if (luminance == null) throw new IllegalArgumentException("VexoReader: the array is null");
        check(luminance.length, width, height, rowStride, rotationDegrees);
        return listOf(nativeReadArray(handle, luminance, 0, width, height, rowStride, rotationDegrees));
    }

    /** A packed, upright plane in an array. */
    public List<Barcode> read(byte[] luminance, int width, int height) {
        return read(luminance, width, height, width, 0);
    }

    /** Frees the native reader; reading afterwards throws IllegalStateException. */
    @Override
    public synchronized void close() {
        if (handle == 0) return;
        nativeDestroy(handle);
        handle = 0;
    }

    public synchronized boolean isClosed() { return handle == 0; }

    private void checkOpen() {
        if (handle == 0) throw new IllegalStateException("VexoReader: the reader is closed");
    }

    private static void check(long bytes, int width, int height, int rowStride, int rotation) {
        if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE)
            throw new IllegalArgumentException("VexoReader: a " + width + " x " + height
                                               + " frame (sides from 1 to " + MAX_SIDE + ")");
        if (rowStride < width)
            throw new IllegalArgumentException("VexoReader: a row stride of " + rowStride
                                               + " bytes is shorter than a row of " + width);
        if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
            throw new IllegalArgumentException("VexoReader: a rotation of " + rotation
                                               + " degrees (0, 90, 180 or 270)");
        long needed = (long) rowStride * (height - 1) + width;
        if (bytes < needed)
            throw new IllegalArgumentException("VexoReader: a " + width + " x " + height + " plane with a stride of "
                                               + rowStride + " needs " + needed + " bytes, the buffer holds "
                                               + bytes);
    }

    private static List<Barcode> listOf(Barcode[] found) {
        return found.length == 0 ? Collections.emptyList() : Collections.unmodifiableList(Arrays.asList(found));
    }

    private static native long nativeCreate(int algorithm, int mode, int[] formats, float curvature, int rowOffset,
                                            int deviceProfile, String templateModelPath, String blurModelPath);
    private static native void nativeDestroy(long handle);
    private static native Barcode[] nativeReadBuffer(long handle, ByteBuffer buffer, int offset, int width,
                                                     int height, int rowStride, int rotation);
    private static native Barcode[] nativeReadArray(long handle, byte[] array, int offset, int width, int height,
                                                    int rowStride, int rotation);
}
