# The README's recipe for moving data off the legacy ciphers, run exactly as the README shows it
# with the real age: the legacy file must come back byte for byte.
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

README = Path(__file__).resolve().parent.parent.parent / "README.md"


def recipe():
    section = README.read_text().split("## Moving data off the legacy ciphers", 1)[1]
    return re.search(r"```sh\n(.*?)```", section, re.S).group(1)


def test_age_recipe_round_trips(tool, tool_command, tmp_path):
    if tool.under_wine:
        pytest.skip("the recipe is a Linux shell's pipe")
    if not shutil.which("age"):
        pytest.fail("age is not installed (scripts/install-deps.sh installs it)")
    key = os.urandom(16)
    (tmp_path / "legacy.key").write_bytes(key)
    plain = os.urandom(100_003)
    legacy = tool("aes", "-e", "--key-hex", key.hex(), input=plain, check=True).stdout
    (tmp_path / "records.aes").write_bytes(legacy)
    environment = dict(os.environ, PATH=f"{Path(tool_command[0]).resolve().parent}:{os.environ['PATH']}")
    subprocess.run(["bash", "-euo", "pipefail", "-c", recipe()], cwd=tmp_path, env=environment, check=True)
    assert (tmp_path / "records.age").read_bytes().startswith(b"age-encryption.org/v1\n")
    moved = subprocess.run(["age", "-d", "-i", "identity.txt", "records.age"], cwd=tmp_path, check=True,
                           capture_output=True).stdout
    assert moved == plain + bytes(-len(plain) % 16)  # the deciphered blocks, padding and all
    assert (tmp_path / "records.aes").read_bytes() == legacy
