"""Builds the tessaly package. Its low-level declarations are generated from the library's export
table when the package is built, so they cannot drift.

A platform's wheel carries the library inside the package: TESSALY_WHEEL_LIBRARY names the file
to put there and TESSALY_WHEEL_PLATFORM the wheel's platform tag (win32, win_amd64,
manylinux_2_34_x86_64, ...). Without them the wheel is pure and loads the system's library."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

HERE = Path(__file__).resolve().parent
LIBRARY = os.environ.get("TESSALY_WHEEL_LIBRARY")
PLATFORM = os.environ.get("TESSALY_WHEEL_PLATFORM")
if bool(LIBRARY) != bool(PLATFORM):
    sys.exit("setup.py: TESSALY_WHEEL_LIBRARY and TESSALY_WHEEL_PLATFORM go together")


class BuildWithDeclarations(build_py):
    def run(self):
        super().run()
        package = Path(self.build_lib) / "tessaly"
        table = os.environ.get("TESSALY_EXPORTS_TABLE", str(HERE.parent.parent / "src" / "frame" / "exports.table"))
        target = package / "_exports.py"
        if Path(table).exists() or not target.exists():  # a source distribution carries them made
            subprocess.run([sys.executable, str(HERE.parent / "generate.py"), table, "python", str(target)],
                           check=True)
        if LIBRARY:
            # Under the name the loader looks for: the DLL's own, or the Linux library's soname.
            name = "TessalyEn_M.dll" if PLATFORM.startswith("win") else "libtessaly.so.6"
            shutil.copyfile(LIBRARY, package / name)


class WithLibrary(Distribution):
    """A package with a library inside is a platform's, and installs where platform code goes."""

    def has_ext_modules(self):
        return bool(PLATFORM)


class PlatformWheel(bdist_wheel):
    """With a library inside, the wheel runs on one platform only, under any Python 3: its code
    reaches the library through ctypes and uses no interpreter ABI."""

    def finalize_options(self):
        if PLATFORM:
            self.plat_name = PLATFORM
            self.plat_name_supplied = True
        super().finalize_options()

    def get_tag(self):
        return ("py3", "none", PLATFORM) if PLATFORM else super().get_tag()


setup(packages=["tessaly"], distclass=WithLibrary,
      cmdclass={"build_py": BuildWithDeclarations, "bdist_wheel": PlatformWheel})
