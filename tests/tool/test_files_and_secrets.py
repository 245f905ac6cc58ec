# What the tool does around the bytes, as a user meets it: the file -o replaces (its mode, its
# owner, links, devices, interruptions), keys that never show, inputs that look alike but are
# not, and digest lists checked as sha256sum checks them.
import hashlib
import os
import pwd
import resource
import shutil
import signal
import stat
import subprocess
import time

import pytest

from test_tool import CHUNK, KEY16, run_ok

AES_KEY = ["--key-hex", KEY16]
POSIX_ONLY = "the POSIX half of replacing a file"


@pytest.fixture
def native(tool):
    if tool.under_wine:
        pytest.skip(POSIX_ONLY)
    return tool


def leftovers(folder):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(".tessaly-") or p.name.endswith(".tmp"))


# ---- replacing a file ---------------------------------------------------------------------------

@pytest.mark.parametrize("mode", [0o600, 0o444, 0o755])
def test_a_replaced_file_keeps_its_mode_and_owner(native, tmp_path, mode):
    target = tmp_path / "secret"
    target.write_bytes(bytes(32))
    target.chmod(mode)
    owner = None
    if os.geteuid() == 0:  # as root, a file of another user's stays theirs
        owner = pwd.getpwnam("nobody")
        os.chown(target, owner.pw_uid, owner.pw_gid)
    run_ok(native, "aes", "-d", *AES_KEY, "--length", "16", "-o", target, target)
    status = target.stat()
    assert stat.S_IMODE(status.st_mode) == mode and len(target.read_bytes()) == 16
    if owner:
        assert (status.st_uid, status.st_gid) == (owner.pw_uid, owner.pw_gid)
    assert leftovers(tmp_path) == []


def test_a_new_file_gets_what_any_new_file_gets(native, tmp_path):
    target = tmp_path / "new"
    result = subprocess.run(["sh", "-c", 'umask 027 && exec "$@"', "sh", *native.command, "subst", "-e", "-o",
                             str(target)], input=b"x", capture_output=True)
    assert result.returncode == 0, result.stderr
    assert stat.S_IMODE(target.stat().st_mode) == 0o640


def test_the_temporary_is_private_and_an_interruption_removes_it(tool_command, native, tmp_path):
    target = tmp_path / "plain"
    target.write_bytes(b"the old contents")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        process = subprocess.Popen(tool_command + ["aes", "-e", *AES_KEY, "-o", str(target)], stdin=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        process.stdin.write(bytes(3 * CHUNK))  # written out, while the run waits for more
        process.stdin.flush()
        deadline = time.monotonic() + 60
        while not [p for p in tmp_path.glob(".tessaly-*") if p.stat().st_size > 0] and time.monotonic() < deadline:
            time.sleep(0.05)
        (temporary,) = tmp_path.glob(".tessaly-*")
        assert stat.S_IMODE(temporary.stat().st_mode) == 0o600
        process.send_signal(number)
        assert process.wait(timeout=60) == -number  # the signal's own ending
        process.stdin.close()
        assert leftovers(tmp_path) == [] and target.read_bytes() == b"the old contents"


def test_a_device_or_fifo_is_written_as_it_stands_and_a_link_stays(tool, tmp_path):
    if os.geteuid() == 0:
        run_ok(tool, "base64", "-o", "/dev/null", input=b"x")
        assert stat.S_ISCHR(os.stat("/dev/null").st_mode)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", str(fifo)], stdout=subprocess.PIPE)
    run_ok(tool, "base64", "-o", fifo, input=b"through")
    assert reader.communicate(timeout=60)[0] == b"dGhyb3VnaA==\n" and stat.S_ISFIFO(fifo.stat().st_mode)
    real, link = tmp_path / "real", tmp_path / "link"
    real.write_bytes(b"old")
    real.chmod(0o640)
    link.symlink_to("real")
    run_ok(tool, "base64", "-n", "-o", link, input=b"new")
    assert link.is_symlink() and real.read_bytes() == b"bmV3"
    if not tool.under_wine:  # Wine renders Windows permissions in mode bits of its own
        assert stat.S_IMODE(real.stat().st_mode) == 0o640
    assert run_ok(tool, "subst", "-e", "-o", "-", input=b"A") == b"b"  # "-" is standard output
    assert not (tmp_path / "-").exists() and not os.path.exists("-")
    assert leftovers(tmp_path) == []


@pytest.mark.heavy
def test_running_out_of_memory_ends_with_a_message_and_no_temporary(tool_command, tmp_path):
    source, target = tmp_path / "large", tmp_path / "out"
    with open(source, "wb") as f:
        f.truncate(160 << 20)
    limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (192 << 20, 192 << 20))  # noqa: E731
    result = subprocess.run(tool_command + ["shift", "--left", "--count", "1", "-o", str(target), str(source)],
                            preexec_fn=limit, capture_output=True)
    assert result.returncode == 3 and result.stderr == b"tessaly: out of memory\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["large"]


def test_what_cannot_be_replaced_is_said_and_left_as_it_was(tool, tmp_path):
    folder = tmp_path / "adir"
    folder.mkdir()
    result = tool("subst", "-e", "-o", folder, input=b"x")
    assert result.returncode == 3 and b"cannot write" in result.stderr and b"Success" not in result.stderr
    if tool.under_wine:  # Windows keeps a read-only file's contents; the tool says so
        kept = tmp_path / "kept"
        kept.write_bytes(b"read-only")
        kept.chmod(0o444)
        result = tool("subst", "-e", "-o", kept, input=b"x")
        assert result.returncode == 3 and b"read-only" in result.stderr and kept.read_bytes() == b"read-only"
        hidden = tmp_path / "hidden"  # and keeps the attributes of a file it replaces
        hidden.write_bytes(b"old")
        attrib = tool.command[:-1] + ["attrib"]
        subprocess.run(attrib + ["+h", str(hidden)], check=True, capture_output=True)
        run_ok(tool, "subst", "-e", "-o", hidden, input=b"A")
        shown = subprocess.run(attrib + [str(hidden)], check=True, capture_output=True).stdout
        assert hidden.read_bytes() == b"b" and b"H" in shown.split(b"Z:")[0]
    assert leftovers(tmp_path) == []


def test_names_outside_any_code_page(tool, tmp_path):
    source, target = tmp_path / "日本.txt", tmp_path / "출력 ñ.bin"
    source.write_bytes(b"A z")
    run_ok(tool, "subst", "-e", "-o", target, source)
    assert target.read_bytes() == b"bz " and leftovers(tmp_path) == []
    missing = tool("sha256", tmp_path / "無い")
    assert missing.returncode == 3 and "無い".encode() in missing.stderr


# ---- secrets ------------------------------------------------------------------------------------

HALVES = ["00112233445566778899aabbccddeeff", "0123456789abcdeffedcba9876543210"]
SPLIT_KEYS = [  # a command line, and the key text in it
    (["aes", "-e", "--key-hex", HALVES[0], HALVES[1]], HALVES),  # the half names an input not there
    (["aes", "-e", "--key-hex", "DEAD", "BEEF", "CAFE", "BABE", "in3"], ["DEAD", "BEEF", "CAFE", "BABE"]),
    (["aes", "-d", f"--key-hex={HALVES[0]}", HALVES[1], "--bogus", "x"], HALVES),
    (["hmac-md5", "--key-hex", HALVES[0], HALVES[1]], HALVES),
    (["rsa", "-d", "--exponent", "2753" * 8, "1234" * 8, "--modulus", "3233"], ["2753" * 8, "1234" * 8]),
]


@pytest.mark.parametrize("args,secrets", SPLIT_KEYS, ids=[" ".join(c[0][:3]) for c in SPLIT_KEYS])
def test_no_message_shows_key_text(tool, args, secrets):
    result = tool(*args)
    shown = result.stderr.decode(errors="replace").lower()
    assert result.returncode in (2, 3) and shown.startswith("tessaly: ") and "argument" in shown, shown
    assert not any(secret.lower() in shown for secret in secrets), shown


def test_keys_and_exponents_from_the_environment_a_file_or_standard_input(tool, tmp_path):
    given = tmp_path / "given"
    given.write_bytes(bytes(range(40)))
    key_file = tmp_path / "key"
    key_file.write_bytes(bytes.fromhex(KEY16))
    expected = run_ok(tool, "aes", "-e", *AES_KEY, given)
    env = dict(os.environ, TESSALY_TEST_KEY=KEY16, TESSALY_TEST_EXPONENT="2753")
    assert subprocess.run(tool.command + ["aes", "-e", "--key-env", "TESSALY_TEST_KEY", str(given)], env=env,
                          capture_output=True).stdout == expected
    assert run_ok(tool, "aes", "-e", "--key-file", key_file, given) == expected
    assert run_ok(tool, "aes", "-e", f"--key-hex={KEY16}", given) == expected
    assert run_ok(tool, "aes", "-e", "--key-file", "-", given, input=bytes.fromhex(KEY16)) == expected
    both = tool("aes", "-e", "--key-file", "-", input=bytes.fromhex(KEY16))
    assert both.returncode == 2 and b"must come from a file" in both.stderr
    line = tmp_path / "line"
    line.write_bytes(b"2790")
    exponent_file = tmp_path / "exponent"
    exponent_file.write_bytes(b"2753\r\n")
    assert run_ok(tool, "rsa", "-d", "--exponent-file", exponent_file, "--modulus", "3233", line) == b"\0\0\0A"
    assert subprocess.run(tool.command + ["rsa", "-d", "--exponent-env", "TESSALY_TEST_EXPONENT", "--modulus", "3233",
                                          str(line)], env=env, capture_output=True).stdout == b"\0\0\0A"


def test_a_keyed_run_cannot_dump_core_nor_show_its_key(tool_command, native):
    # A process that cannot dump core has its /proc entries owned by root, whoever runs it.
    as_other_user = (lambda: os.setuid(65534)) if os.geteuid() == 0 else None
    process = subprocess.Popen(tool_command + ["aes", "-e", *AES_KEY], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               preexec_fn=as_other_user)
    try:
        process.stdin.write(bytes(16))  # the key is set up; the run waits for more
        process.stdin.flush()
        time.sleep(0.5)
        status = os.stat(f"/proc/{process.pid}/status")
        with open(f"/proc/{process.pid}/limits") as limits:
            core = next(line for line in limits if line.startswith("Max core file size")).split()[4:6]
        with open(f"/proc/{process.pid}/cmdline", "rb") as cmdline:
            command_line = cmdline.read()
        copies = key_copies(process.pid, bytes.fromhex(KEY16)) if os.geteuid() == 0 else None
    finally:
        process.stdin.close()
        process.wait(timeout=60)
    assert status.st_uid == 0 and core == ["0", "0"]
    assert KEY16.encode() not in command_line
    # The key's bytes where the cipher is keyed from and in the schedule (AES's first round key
    # is the key); its hexadecimal text nowhere: no copy left by the parser, a stdio buffer, or
    # registers saved on the stack by the lazy binder.
    assert copies is None or (copies["raw"] <= 2 and copies["hex"] == 0), copies


def key_copies(pid, key):
    counts = {"raw": 0, "hex": 0}
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb") as memory:
        for line in maps:
            fields = line.split()
            if "r" not in fields[1] or fields[-1] in ("[vvar]", "[vsyscall]"):
                continue
            start, end = (int(x, 16) for x in fields[0].split("-"))
            if end - start > 1 << 30:  # a sanitizer's shadow, reserved rather than used
                continue
            try:
                memory.seek(start)
                data = memory.read(end - start)
            except OSError:
                continue
            counts["raw"] += data.count(key)
            counts["hex"] += data.lower().count(key.hex().encode())
    return counts


def test_a_blowfish_key_cut_at_a_zero_byte_is_named(tool):
    result = tool("blowfish", "-e", "--key-hex", "6b65790066", input=bytes(8))
    assert result.returncode == 0 and result.stdout == run_ok(tool, "blowfish", "-e", "--key-hex", "6b6579",
                                                              input=bytes(8))
    assert b"warning" in result.stderr and b"first 3 bytes only" in result.stderr


# ---- inputs -------------------------------------------------------------------------------------

def test_wrapped_base64_is_named_and_decoded_whole_when_asked(tool):
    original = bytes(range(256)) * 3
    wrapped = b"\r\n".join(run_ok(tool, "base64", "-n", input=original)[i:i + 76] for i in range(0, 1024, 76)) + b"\r\n"
    by_the_rules = tool("base64", "-d", input=wrapped)
    assert by_the_rules.returncode == 0 and by_the_rules.stdout != original
    assert b"outside the Base64 alphabet, the first at offset 76" in by_the_rules.stderr
    assert run_ok(tool, "base64", "-d", "--ignore-newlines", input=wrapped) == original
    assert run_ok(tool, "base64", "-d", "--strict", "--ignore-newlines", input=wrapped) == original
    assert tool("base64", "-d", input=b"QUJD\n").stderr == b""  # one final newline is no stray


# ---- digest lists -------------------------------------------------------------------------------

def test_check_mode_reads_our_lists_and_sha256sums(tool, tmp_path, monkeypatch):
    # Windows names hold neither a newline nor a backslash.
    names = ["good", "changed"] + ([] if tool.under_wine else ["new\nline", "back\\slash"])
    for name in names:
        (tmp_path / name).write_bytes(name.encode())
    monkeypatch.chdir(tmp_path)
    ours = run_ok(tool, "sha256", *names)
    if shutil.which("sha256sum") and not tool.under_wine:
        assert ours == subprocess.run(["sha256sum", *names], capture_output=True).stdout
        (tmp_path / "tagged").write_bytes(subprocess.run(["sha256sum", "--tag", "good"], capture_output=True).stdout)
        assert run_ok(tool, "sha256", "-c", "tagged") == b"good: OK\n"
    (tmp_path / "list").write_bytes(ours)
    (tmp_path / "changed").write_bytes(b"not as listed")
    result = tool("sha256", "--check", "list")
    assert result.returncode == 1
    escaped = b"" if tool.under_wine else b"\\new\\nline: OK\n\\back\\\\slash: OK\n"
    assert result.stdout == b"good: OK\nchanged: FAILED\n" + escaped
    (tmp_path / "good").unlink()
    result = tool("sha256", "-c", "list")
    assert result.returncode == 3 and b"good: FAILED open or read\n" in result.stdout
    crlf = hashlib.md5(b"changed").hexdigest().encode() + b" *changed\r\n"  # binary flag, Windows line end
    (tmp_path / "changed").write_bytes(b"changed")
    assert run_ok(tool, "md5", "-c", input=crlf) == b"changed: OK\n"


def test_an_unreadable_input_is_said_and_the_others_still_digested(tool, tmp_path):
    present = tmp_path / "present"
    present.write_bytes(b"abc")
    result = tool("md5", tmp_path / "absent", present)
    assert result.returncode == 3 and b"cannot read" in result.stderr
    assert result.stdout == f"900150983cd24fb0d6963f7d28e17f72  {present}\n".encode()
