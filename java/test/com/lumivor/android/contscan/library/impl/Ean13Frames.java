package com.lumivor.android.contscan.library.impl;

/**
 * Grey camera frames of EAN-13 symbols, drawn from the symbology's published
 * module patterns and nothing of the library: dark bars on a light label over
 * a mid-grey background, edges softened by a small blur.
 */
final class Ean13Frames {
    // Left-half digits in the odd-parity set L, modules left to right, 1 = bar.
    private static final String[] L = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    // Which of the six left-half digits use the even-parity set G, by first digit.
    private static final String[] PARITY = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                            "LGGLLG", "LGGGLG", "LGLGGL", "LGLGLG", "LGGLGL"};

    private Ean13Frames() {}

    /** The twelve digits with their check digit appended. */
    static String withCheckDigit(String twelve) {
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (twelve.charAt(i) - '0') * (i % 2 == 0 ? 1 : 3);
        return twelve + (char)('0' + (10 - sum % 10) % 10);
    }

    /** The 95 modules of a 13-digit number, 1 = bar. */
    static int[] modules(String digits) {
        StringBuilder m = new StringBuilder("101");
        String parity = PARITY[digits.charAt(0) - '0'];
        for (int i = 1; i <= 6; ++i) {
            String l = L[digits.charAt(i) - '0'];
            m.append(parity.charAt(i - 1) == 'L' ? l : new StringBuilder(complement(l)).reverse().toString());
        }
        m.append("01010");
        for (int i = 7; i <= 12; ++i) m.append(complement(L[digits.charAt(i) - '0']));
        m.append("101");
        int[] out = new int[m.length()];
        for (int i = 0; i < out.length; ++i) out[i] = m.charAt(i) - '0';
        return out;
    }

    private static String complement(String pattern) {
        StringBuilder c = new StringBuilder();
        for (char ch : pattern.toCharArray()) c.append(ch == '1' ? '0' : '1');
        return c.toString();
    }

    /**
     * A width x height frame with the symbol centred, moduleWidth pixels per
     * module (fractional widths are drawn by pixel coverage), bars over the
     * middle half of the rows.
     */
    static byte[] frame(String digits, int width, int height, double moduleWidth) {
        return frame(digits, width, height, moduleWidth, 0);
    }

    /**
     * The same frame seen through a lens that does not focus: the row is
     * blurred by a Gaussian of blurModules module widths (0: only the small
     * blur), as a fixed-focus camera held close sees a symbol.
     */
    static byte[] frame(String digits, int width, int height, double moduleWidth, double blurModules) {
        int[] modules = modules(digits);
        double left = (width - modules.length * moduleWidth) / 2;
        double quiet = 11 * moduleWidth;
        double[] row = new double[width];
        for (int x = 0; x < width; ++x) {
            double dark = 0; // share of pixel x covered by bars
            for (int m = 0; m < modules.length; ++m) {
                if (modules[m] == 0) continue;
                double a = Math.max(x, left + m * moduleWidth),
                       b = Math.min(x + 1, left + (m + 1) * moduleWidth);
                if (b > a) dark += b - a;
            }
            boolean onLabel = x + 1 > left - quiet && x < left + modules.length * moduleWidth + quiet;
            row[x] = onLabel ? 215 - 180 * dark : 100;
        }
        double[] soft = blurModules > 0 ? gaussianBlur(row, blurModules * moduleWidth) : smallBlur(row);
        byte[] frame = new byte[width * height];
        for (int y = 0; y < height; ++y) {
            boolean onBars = y >= height / 4 && y < height - height / 4;
            for (int x = 0; x < width; ++x) frame[y * width + x] = (byte)Math.round(onBars ? soft[x] : 215);
        }
        return frame;
    }

    /** A width x height frame of label and background only, no symbol. */
    static byte[] empty(int width, int height) {
        byte[] frame = new byte[width * height];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame[y * width + x] = (byte)(x > width / 4 && x < 3 * width / 4 ? 215 : 100);
        return frame;
    }

    /** row convolved with [1 2 1] / 4, the end values repeated. */
    private static double[] smallBlur(double[] row) {
        int n = row.length;
        double[] out = new double[n];
        for (int x = 0; x < n; ++x) out[x] = (row[Math.max(x - 1, 0)] + 2 * row[x] + row[Math.min(x + 1, n - 1)]) / 4;
        return out;
    }

    /** row convolved with a normalised Gaussian of sigma pixels, the end values repeated. */
    private static double[] gaussianBlur(double[] row, double sigma) {
        int reach = (int)Math.ceil(4 * sigma);
        double[] kernel = new double[2 * reach + 1];
        double sum = 0;
        for (int k = -reach; k <= reach; ++k) sum += kernel[k + reach] = Math.exp(-0.5 * k * k / (sigma * sigma));
        double[] out = new double[row.length];
        for (int x = 0; x < row.length; ++x) {
            double v = 0;
            for (int k = -reach; k <= reach; ++k)
                v += kernel[k + reach] * row[Math.min(Math.max(x + k, 0), row.length - 1)];
            out[x] = v / sum;
        }
        return out;
    }

    /** The frame turned by 180 degrees. */
    static byte[] turned(byte[] frame) {
        byte[] out = new byte[frame.length];
        for (int i = 0; i < frame.length; ++i) out[i] = frame[frame.length - 1 - i];
        return out;
    }
}
