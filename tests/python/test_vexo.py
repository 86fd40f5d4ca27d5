"""The Python module: the samples, a blurred frame through the hybrid
decoder, the options, bad images and random arrays, and readers used from a
thread pool."""

import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import vexo

SAMPLES = os.path.join(os.environ.get("VEXO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                       "samples")
Image = pytest.importorskip("PIL.Image")

# file, reading, format, options
CASES = [
    ("ean13.png", "4006381333931", "EAN-13", {}),
    ("upca.png", "036000291452", "UPC-A", {}),
    ("ean8.png", "96385074", "EAN-8", {}),
    ("upce.png", "04252614", "UPC-E", {}),
    ("curved-ean13.png", "5901234123457", "EAN-13", {"curvature": -1}),
    ("blurred-ean13.png", "9780201379624", "EAN-13", {}),
]


def sample(name):
    return Image.open(os.path.join(SAMPLES, name))


@pytest.mark.parametrize("name,text,format,options", CASES)
def test_samples_read_from_pil_images_and_arrays(name, text, format, options):
    for image in (sample(name), np.asarray(sample(name))):
        found = vexo.read(image, **options)
        assert [(b.text, b.format, b.valid) for b in found] == [(text, format, True)]
        assert 0.0 < found[0].confidence <= 1.0
        assert len(found[0].corners) == 4
        assert found[0].add_on is None


def test_the_blurred_sample_needs_the_hmm_decoder():
    blurred = sample("blurred-ean13.png")
    assert vexo.read(blurred, algorithm="scanline") == []
    found = vexo.read(blurred)
    assert found[0].blurred and found[0].text == "9780201379624"


def test_every_channel_layout_reads_alike():
    rgb = np.asarray(sample("upca.png").convert("RGB"))
    grey = np.asarray(sample("upca.png").convert("L"))
    rgba = np.dstack([rgb, np.full(rgb.shape[:2], 255, np.uint8)])
    bgra = np.ascontiguousarray(rgba[:, :, [2, 1, 0, 3]])
    reader = vexo.Reader(algorithm="scanline")
    for image, layout in ((rgb, None), (grey, None), (grey[:, :, None], None), (rgba, None), (bgra, "bgra"),
                          (rgb[::-1, ::-1], None)):  # a view with negative strides is copied first
        assert [b.text for b in reader.read(image, layout=layout)] == ["036000291452"]


def test_plain_mode_and_formats():
    ean8 = sample("ean8.png")
    plain = vexo.Reader(mode="plain", algorithm="scanline").read(ean8)
    assert [b.text for b in plain] == ["96385074"] and plain[0].corners is None
    assert vexo.read(ean8, formats=["ean13", "upc-a"]) == []
    assert [b.text for b in vexo.read(ean8, formats="EAN-8")] == ["96385074"]


@pytest.mark.parametrize("image,error", [
    (np.zeros((48, 64), np.float32), TypeError),
    (np.zeros((48, 64), np.uint16), TypeError),
    (np.zeros((48, 64), bool), TypeError),
    ([[0, 1], [2, 3]], TypeError),
    (None, TypeError),
    (np.zeros((48, 64, 2), np.uint8), ValueError),
    (np.zeros((48,), np.uint8), ValueError),
    (np.zeros((2, 48, 64, 3), np.uint8), ValueError),
    (np.zeros((0, 64), np.uint8), ValueError),
    (np.zeros((70000, 1), np.uint8), ValueError),
])
def test_bad_images_raise_clear_errors(image, error):
    with pytest.raises(error):
        vexo.read(image, algorithm="scanline")


def test_bad_options_raise_clear_errors():
    with pytest.raises(ValueError):
        vexo.Reader(algorithm="fast")
    with pytest.raises(ValueError):
        vexo.Reader(formats=["qr"])
    with pytest.raises(vexo.Error):
        vexo.Reader(profile=9)
    with pytest.raises(vexo.Error, match="cannot read the model file"):
        vexo.Reader(templates="/no/such/templates.bin")
    with pytest.raises(ValueError):
        vexo.Reader(algorithm="scanline").read(np.zeros((48, 64, 3), np.uint8), layout="bgra")


def test_readers_in_a_thread_pool_read_alike():
    names = [c[0] for c in CASES if not c[3]] * 4
    frames = {n: np.asarray(sample(n)) for n in names}
    expected = {c[0]: c[1] for c in CASES}
    with ThreadPoolExecutor(max_workers=4) as pool:
        texts = list(pool.map(lambda n: [b.text for b in vexo.read(frames[n])], names))
    assert texts == [[expected[n]] for n in names]


def test_random_arrays_read_or_raise_a_clear_error():
    # Arrays of random shapes, types and memory layouts (slices, transposes,
    # negative strides), through the module and through the native reader
    # with sizes that may not match the buffer: each reads or raises.
    rng = np.random.default_rng(29)
    native = vexo.Reader(algorithm="scanline")._reader
    # A buffer whose bytes are not packed in order would be read past its end.
    for strided in (np.zeros((48, 64), np.uint8)[:, ::-1], np.zeros((96, 64), np.uint8)[::2]):
        with pytest.raises(ValueError, match="C-contiguous"):
            native.read(strided, 64, 48, "grey")
    dtypes = [np.uint8, np.uint8, np.uint8, np.int8, np.uint16, np.float32]
    for _ in range(300):
        shape = tuple(int(n) for n in rng.integers(0, 40, size=rng.integers(1, 4)))
        image = rng.integers(0, 256, size=shape).astype(rng.choice(dtypes))
        view = image
        if image.ndim >= 2 and rng.random() < 0.5:
            view = image[::int(rng.integers(1, 3)), ::-1]
        if image.ndim >= 2 and rng.random() < 0.3:
            view = view.swapaxes(0, 1)
        try:
            assert isinstance(vexo.read(view, algorithm="scanline"), list)
        except (TypeError, ValueError):
            pass
        width, height = (int(n) for n in rng.integers(-2, 50, size=2))
        layout = str(rng.choice(["grey", "rgb", "rgba", "bgra", "yuv"]))
        try:
            assert isinstance(native.read(view, width, height, layout), list)
        except (TypeError, ValueError):
            pass
