# Builds the module with the library's sources compiled in, so that
# `pip install ./python` needs nothing of the CMake build. Offline, with
# Debian's setuptools, pybind11 and numpy (python3-setuptools,
# python3-pybind11, python3-numpy):
#
#     python3 -m venv --system-site-packages env
#     env/bin/pip install --no-build-isolation ./python
import glob
import os
import shutil

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "src")
MODELS = os.path.join(HERE, "..", "data", "models")
PARTS = ["log", "image", "symbology", "bp", "models", "scanline", "hmm", "api", "locate", "scan", "vexo"]


class build_py_with_models(build_py):
    """Puts the default model files into the package."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "vexo", "models")
        os.makedirs(target, exist_ok=True)
        for model in glob.glob(os.path.join(MODELS, "*.bin")):
            shutil.copy(model, target)


sources = [os.path.relpath(os.path.join(HERE, "src", "module.cpp"), HERE)]
for part in PARTS:
    sources += sorted(os.path.relpath(p, HERE) for p in glob.glob(os.path.join(SRC, part, "*.cpp")))

module = Pybind11Extension(
    "vexo._vexo",
    sources,
    include_dirs=[SRC],
    cxx_std=17,
    # The package passes its own model paths; the library's default folder
    # is then never looked at.
    define_macros=[("VEXO_INSTALLED_MODELS_DIR", '""'), ("VEXO_SOURCE_MODELS_DIR", '""')],
    extra_compile_args=["-O2", "-ffp-contract=off", "-fvisibility=hidden"],
)

setup(ext_modules=[module], cmdclass={"build_ext": build_ext, "build_py": build_py_with_models})
