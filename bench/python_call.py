"""The cost of the Python call: vexo.Reader.read from Python beside the same
read timed in C++ inside the module, on the same frame and reader.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_call.py
"""

import os
import time

import numpy as np
from PIL import Image

import vexo

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
REPEATS = 200

print("%-28s %10s %10s %10s" % ("frame, reader", "python us", "c++ us", "overhead"))
for name, options in [("ean13.png", {"algorithm": "scanline", "mode": "plain"}),
                      ("ean13.png", {"algorithm": "scanline"}),
                      ("upca.png", {}),
                      ("blurred-ean13.png", {})]:
    for pil in (False, True):
        image = Image.open(os.path.join(ROOT, "samples", name))
        frame = image if pil else np.asarray(image)
        reader = vexo.Reader(**options)
        reader.read(frame)
        start = time.perf_counter()
        for _ in range(REPEATS):
            reader.read(frame)
        python = (time.perf_counter() - start) / REPEATS
        pixels, layout = vexo._pixels(frame)
        native = reader._reader._time_read(pixels, pixels.shape[1], pixels.shape[0], layout, REPEATS)
        label = "%s %s%s" % (name, options.get("mode", "scan"), " (PIL)" if pil else "")
        print("%-28s %10.1f %10.1f %9.1f%%" % (label, python * 1e6, native * 1e6,
                                              100.0 * (python - native) / native))
