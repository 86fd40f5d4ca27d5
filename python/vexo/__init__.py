"""Reads EAN-13, UPC-A, EAN-8 and UPC-E barcodes from camera frames.

    import vexo
    from PIL import Image
    for barcode in vexo.read(Image.open("samples/ean13.png")):
        print(barcode.format, barcode.text)

An image is a numpy array of uint8 (height x width grey, height x width x 3
RGB or x 4 RGBA) or a PIL image. The decode runs without the interpreter
lock, so threads read in parallel; a Reader serves one call at a time, and
vexo.read keeps one reader per thread and set of options.
"""

import os
import threading

import numpy as np

from ._vexo import Barcode, Error, _Reader

__all__ = ["Barcode", "Error", "Reader", "read"]

_PACKAGED_MODELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "models")
_LAYOUTS = {3: "rgb", 4: "rgba"}


def _model(path, name):
    """The model file to use: the one given, else the package's own, else
    the library's default (an empty path)."""
    if path:
        return os.fspath(path)
    packaged = os.path.join(_PACKAGED_MODELS, name)
    return packaged if os.path.isfile(packaged) else ""


class Reader:
    """A barcode reader with fixed options.

    algorithm   "hybrid" (default), "scanline" (sharp frames only, no model
                files) or "hmm"
    mode        "scan" (default): every barcode, anywhere in the frame;
                "plain": one band across the centre row (row_offset rows off)
    formats     the types read, e.g. ["ean13", "upca"]; all four by default
    curvature   degrees of a can's or bottle's label the bars cover; 0 flat,
                below 0 every angle
    profile     the camera profile, 0 to 5
    templates, blur_model
                model files other than the default ones

    Raises vexo.Error when a model file cannot be read or an option is out
    of range (a profile or a curvature), ValueError for an unknown name.
    """

    def __init__(self, algorithm="hybrid", mode="scan", formats=None, curvature=0.0, profile=0,
                 row_offset=0, templates=None, blur_model=None):
        if formats is not None and isinstance(formats, str):
            formats = [formats]
        self._reader = _Reader(str(algorithm), str(mode), _model(templates, "symbol_templates.bin"),
                               _model(blur_model, "blur_model.bin"), int(profile),
                               [str(f).lower().replace("-", "") for f in (formats or [])],
                               float(curvature), int(row_offset))

    def read(self, image, layout=None):
        """The barcodes in `image`, strongest first, as vexo.Barcode objects.

        `layout` names the channels of a 4-channel array when they are not
        RGBA: "bgra". Raises TypeError for an array that is not uint8, and
        ValueError for one of another shape.
        """
        pixels, found = _pixels(image)
        if layout is not None:
            if layout not in ("rgba", "bgra") or found != "rgba":
                raise ValueError("layout %r needs a height x width x 4 array" % (layout,))
            found = layout
        return self._reader.read(pixels, pixels.shape[1], pixels.shape[0], found)


def _pixels(image):
    """A C-contiguous uint8 array of the image and its layout name."""
    if hasattr(image, "mode") and hasattr(image, "convert"):  # a PIL image
        mode = image.mode
        if mode not in ("L", "RGB", "RGBA"):
            image = image.convert("RGBA" if "A" in mode else "RGB")
        image = np.asarray(image)
    if not isinstance(image, np.ndarray):
        raise TypeError("expected a numpy array or a PIL image, not %s" % type(image).__name__)
    if image.dtype != np.uint8:
        raise TypeError("expected an array of uint8, not %s" % image.dtype)
    if image.ndim == 3 and image.shape[2] == 1:
        image = image[:, :, 0]
    if image.ndim not in (2, 3) or (image.ndim == 3 and image.shape[2] not in _LAYOUTS):
        raise ValueError("expected height x width, height x width x 3 or height x width x 4 pixels, not shape %s"
                         % (image.shape,))
    if image.shape[0] == 0 or image.shape[1] == 0:
        raise ValueError("the image is empty (shape %s)" % (image.shape,))
    layout = "grey" if image.ndim == 2 else _LAYOUTS[image.shape[2]]
    return np.ascontiguousarray(image), layout


_local = threading.local()


def read(image, **options):
    """The barcodes in `image`, with a reader of these options (see Reader),
    kept for the next call of this thread."""
    layout = options.pop("layout", None)
    key = tuple(sorted((k, tuple(v) if isinstance(v, list) else v) for k, v in options.items()))
    readers = getattr(_local, "readers", None)
    if readers is None:
        readers = _local.readers = {}
    reader = readers.get(key)
    if reader is None:
        reader = readers[key] = Reader(**options)
    return reader.read(image, layout=layout)
