# The manual page and the bash completion against the tool's own --help: the same commands,
# and for each command the same options, so that neither drifts from the tool.
import os
import re
from pathlib import Path

import pytest

PACKAGING = Path(__file__).resolve().parent.parent.parent / "packaging"
# What every command takes; the manual gives them once and the completion offers them everywhere.
COMMON = {"-o", "--output", "--progress", "--quiet", "-h", "--help"}


def help_options(text):
    """The options a --help lists: the first column of each option line, not the Excludes: or
    Needs: that follow."""
    options = set()
    for line in text.splitlines():
        first = line.strip().split(" ")[0]
        if first.startswith("-"):
            options.update(first.split(","))
    return options


@pytest.fixture(scope="module")
def commands(tool):
    if tool.under_wine:
        pytest.skip("the manual and the completion ship in the Debian package")
    top = tool("--help", check=True).stdout.decode()
    names = re.findall(r"^  ([a-z0-9-]+)  ", top.split("Subcommands:")[1], re.M)
    return {name: help_options(tool(name, "--help", check=True).stdout.decode()) - COMMON for name in names}


def roff_options(text):
    return set(re.findall(r"(?<![A-Za-z0-9\\])(--?[a-z][a-z0-9-]*)", text.replace("\\-", "-")))


def test_manual_page_documents_every_command_and_option(commands):
    page = (PACKAGING / "tessaly.1").read_text()
    sections = re.split(r"^\.S[SH] ", page, flags=re.M)
    documented = {}
    for section in sections:
        heading, _, body = section.partition("\n")
        if heading == "OPTIONS OF EVERY COMMAND":
            assert roff_options(body) == COMMON | {"--version"}, "the options of every command"
        options = roff_options(body)
        for name in heading.split(", "):
            if name in commands:
                documented[name] = options
    assert documented.keys() == commands.keys()
    for name, options in commands.items():
        others = set().union(*(commands[n] for n in commands if documented[n] is documented[name]))
        assert options <= documented[name], f"{name}: the manual lacks {options - documented[name]}"
        assert documented[name] <= others, f"{name}: the manual has {documented[name] - others}, --help not"


def test_completion_offers_every_command_and_option(commands):
    script = (PACKAGING / "tessaly.bash-completion").read_text()
    assert set(re.search(r'local commands="([^"]*)"', script).group(1).split()) == commands.keys()
    assert set(re.search(r'local common="([^"]*)"', script).group(1).split()) == COMMON
    offered = {}
    for names, options in re.findall(r'^\s*([a-z0-9| -]+)\) options="([^"]*)"', script, re.M):
        for name in names.split("|"):
            offered[name.strip()] = set(options.split())
    assert offered == commands
