// Types of vexo-barcode: barcodes from camera frames in the browser.

export type Format = 'EAN-13' | 'UPC-A' | 'EAN-8' | 'UPC-E';

export interface Point {
  x: number;
  y: number;
}

export interface Barcode {
  format: Format;
  /** The digits, check digit included. */
  text: string;
  /** The digits of an EAN-2 or EAN-5 add-on right of the symbol, else ''. */
  addOn: string;
  /** The decoder's probability of the reading, at most 1. */
  confidence: number;
  /** Read by the HMM decoder from a blurred frame. */
  blurred: boolean;
  /**
   * The symbol's box in the input's pixels: the start of the first bar at
   * the top and at the bottom of the bars, then the end of the last bar at
   * the bottom and at the top; null where only the line it was read on is
   * known (plain mode).
   */
  corners: [Point, Point, Point, Point] | null;
  /** The start of the first bar and the end of the last, along the line read. */
  start: Point;
  end: Point;
}

export interface ReaderOptions {
  /** 'hybrid' (default): the scan-line decoder, and the HMM decoder for blurred frames; 'scanline' needs no models. */
  algorithm?: 'hybrid' | 'scanline' | 'hmm';
  /** 'scan' (default): every barcode, anywhere, at any angle; 'plain': one band across the centre row. */
  mode?: 'scan' | 'plain';
  /** The formats read (default all four); the first is tried first. */
  formats?: Format[];
  /** Degrees of a cylinder the label covers (a can); 0 flat, below 0 tries every angle. */
  curvature?: number;
  /** Plain mode: rows between the frame's centre row and the band. */
  rowOffset?: number;
  /** 0 for a phone camera, 1 for a fixed-focus one. */
  deviceProfile?: number;
  /** Folder holding symbol_templates.bin and blur_model.bin; default: the package's models/. */
  modelsUrl?: string | URL;
}

export interface Pixels {
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
  format: 'grey' | 'gray' | 'rgb' | 'rgba';
  /** Bytes from one row to the next; default width times the bytes of a pixel. */
  rowStride?: number;
}

export type ReadInput =
  | ImageData
  | HTMLCanvasElement
  | OffscreenCanvas
  | ImageBitmap
  | HTMLVideoElement
  | HTMLImageElement
  | Pixels;

export class Reader {
  private constructor();
  readonly options: Readonly<ReaderOptions>;
  readonly closed: boolean;
  /**
   * The valid barcodes of the frame, strongest first. Throws TypeError for an
   * input of the wrong kind, RangeError for pixels too few for their size,
   * Error once closed.
   */
  read(input: ReadInput): Barcode[];
  /** Frees the native reader. */
  close(): void;
}

/** The format names, in the library's order. */
export const formats: readonly Format[];

/**
 * A reader. Loads the WebAssembly module on first use, and the models for the
 * hybrid and HMM decoders. Rejects with TypeError or RangeError for bad
 * options, Error when the module or the models cannot be loaded.
 */
export function createReader(options?: ReaderOptions): Promise<Reader>;
