#!/usr/bin/env python3
"""The PIN of a token, asked on the terminal by vandrel-cli release.

A SoftHSM token in a folder of the test's own holds a pair made by
vandrel-cli keygen --token. vandrel-cli release --sign pkcs11:... runs with a
pseudo-terminal as its controlling terminal and no VANDREL_PKCS11_PIN: while
it waits at the prompt, its /proc/PID/cmdline holds no PIN (there is no
option to put one there); the PIN typed is not echoed, and the release is
signed with the token's key.

Usage: token_pin_test.py VANDREL_CLI SOURCE_DIR
Exit status 77 (skipped) without SoftHSM or a pseudo-terminal.
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
PIN = b"4711"
MODULES = ["/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"]
PROMPT = b'PIN for token "pin-test": '


def fail(message):
    print("token_pin: " + message, file=sys.stderr)
    sys.exit(1)


def read_until(fd, wanted, seen=b""):
    while wanted not in seen:
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            fail("vandrel-cli wrote nothing for a minute; so far: %r" % seen)
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: the program has gone
            return seen
        if not chunk:
            return seen
        seen += chunk
    return seen


def main():
    cli, source = sys.argv[1], sys.argv[2]
    module = next((m for m in MODULES if os.path.exists(m)), None)
    if module is None or shutil.which("softhsm2-util") is None:
        print("token_pin: skipped: SoftHSM 2 is not installed (Debian package softhsm2)")
        sys.exit(SKIPPED)
    work = tempfile.mkdtemp(prefix="token_pin_")
    os.mkdir(os.path.join(work, "tokens"))
    with open(os.path.join(work, "softhsm2.conf"), "w") as conf:
        conf.write("directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n" % work)
    env = dict(os.environ, SOFTHSM2_CONF=os.path.join(work, "softhsm2.conf"))
    env.pop("VANDREL_PKCS11_PIN", None)
    env.pop("SOURCE_DATE_EPOCH", None)
    subprocess.run(["softhsm2-util", "--init-token", "--free", "--label", "pin-test", "--pin", PIN.decode(),
                    "--so-pin", "5678"], env=env, check=True, stdout=subprocess.DEVNULL)
    project = os.path.join(work, "project")
    shutil.copytree(os.path.join(source, "examples"), project)
    os.makedirs(os.path.join(project, "out"), exist_ok=True)
    uri = "pkcs11:token=pin-test;object=release"
    subprocess.run([cli, "keygen", "--token", uri, "--pkcs11-module", module, "--public", "token.pub"], cwd=project,
                   env=dict(env, VANDREL_PKCS11_PIN=PIN.decode()), check=True, stdout=subprocess.DEVNULL)

    try:
        pid, terminal = pty.fork()
    except OSError as error:
        print("token_pin: skipped: no pseudo-terminal: %s" % error)
        sys.exit(SKIPPED)
    if pid == 0:
        os.chdir(project)
        os.execve(cli, [cli, "release", "--manifest", "out/release.json", "--sign", uri, "--pkcs11-module", module,
                        "--time", "2026-12-09 14:30:00"], env)
    seen = read_until(terminal, PROMPT)
    if PROMPT not in seen:
        fail("no prompt on the terminal: %r" % seen)
    # What any user of the machine can read of the running program.
    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
        arguments = cmdline.read()
    if PIN in arguments:
        fail("the PIN is among the program's arguments: %r" % arguments)
    if b"release" not in arguments:
        fail("read the arguments of another program: %r" % arguments)
    os.write(terminal, PIN + b"\r")
    seen = read_until(terminal, b"\x00never\x00", seen)
    _, wait_status = os.waitpid(pid, 0)
    os.close(terminal)
    code = os.waitstatus_to_exitcode(wait_status)
    if code != 0:
        fail("release exited with %d; the terminal got %r" % (code, seen))
    if PIN in seen.split(PROMPT, 1)[1]:
        fail("the PIN was echoed: %r" % seen)
    verify = subprocess.run([cli, "verify", "out/release.json", "--public-key", "token.pub"], cwd=project, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if verify.returncode != 0 or b"out/release.json.sig: OK: signed by key number" not in verify.stdout:
        fail("verify: %r %r" % (verify.stdout, verify.stderr))
    shutil.rmtree(work)
    print("token_pin: the PIN asked on the terminal, not echoed, not among the arguments; the release verifies")


if __name__ == "__main__":
    main()
