#!/usr/bin/env python3
"""The PIN prompt on a terminal.

The probe runs with a pseudo-terminal as its controlling terminal, as a
person at a terminal would run vandrel-cli: the prompt shows, nothing typed
is echoed, Backspace and Ctrl+U edit, Enter ends, Ctrl+C cancels, and the
terminal's echo is back on afterwards in every case. Without a terminal the
probe says so instead of waiting.

Usage: pin_prompt_test.py PINPROMPT_PROBE
Exit status 77 (skipped) where no pseudo-terminal can be opened.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import termios

SKIPPED = 77
PROMPT = b'PIN for token "probe": '

# name, keys typed after the prompt, exit status, bytes written, text on the terminal after the prompt
ROWS = [
    ("typed with a Backspace", b"12\x7f34\r", 0, b"134", None),
    ("erased with Ctrl+U, typed again", b"ab\x159876\r", 0, b"9876", None),
    ("a two-byte character erased whole", "pé\x7f".encode() + b"x\n", 0, b"px", None),
    ("Ctrl+C cancels", b"12\x03", 1, None, b"the PIN was not entered (cancelled)"),
    ("Enter alone", b"\r", 1, None, b"no PIN was entered"),
]


def fail(message):
    print("pin_prompt: " + message, file=sys.stderr)
    sys.exit(1)


def read_until(fd, wanted, seen=b""):
    """Reads the terminal until wanted has appeared (or it closes)."""
    while wanted not in seen:
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            fail("the probe wrote nothing for a minute; so far: %r" % seen)
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: the probe has gone
            return seen
        if not chunk:
            return seen
        seen += chunk
    return seen


def run_row(probe, work, name, keys, status, written, message):
    out = os.path.join(work, name.replace(" ", "_") + ".pin")
    try:
        pid, terminal = pty.fork()
    except OSError as error:
        print("pin_prompt: skipped: no pseudo-terminal: %s" % error)
        sys.exit(SKIPPED)
    if pid == 0:
        os.execv(probe, [probe, out])
    seen = read_until(terminal, PROMPT)
    if PROMPT not in seen:
        fail("%s: no prompt on the terminal: %r" % (name, seen))
    os.write(terminal, keys)
    seen = read_until(terminal, b"\x00never\x00", seen)
    _, wait_status = os.waitpid(pid, 0)
    # The terminal as the probe left it: echo, lines and signals on again.
    flags = termios.tcgetattr(terminal)[3]
    os.close(terminal)
    after = seen.split(PROMPT, 1)[1]
    code = os.waitstatus_to_exitcode(wait_status)
    if code != status:
        fail("%s: exit status %d, not %d; the terminal got %r" % (name, code, status, seen))
    for typed in keys.decode("utf-8", "replace"):
        if typed.isalnum() and typed.encode() in after.split(b"\n", 1)[0]:
            fail("%s: %r was echoed: %r" % (name, typed, after))
    if not after.startswith(b"\r\n"):
        fail("%s: the line does not end after the prompt: %r" % (name, after))
    if written is not None and open(out, "rb").read() != written:
        fail("%s: the probe read %r, not %r" % (name, open(out, "rb").read(), written))
    if message is not None and message not in after:
        fail("%s: %r is not on the terminal: %r" % (name, message, after))
    for flag, flag_name in ((termios.ECHO, "ECHO"), (termios.ICANON, "ICANON"), (termios.ISIG, "ISIG")):
        if not flags & flag:
            fail("%s: the terminal was left without %s" % (name, flag_name))


def run_without_terminal(probe, work):
    """No controlling terminal (a new session, input from /dev/null): refused at once."""
    result = subprocess.run([probe, os.path.join(work, "none.pin")], stdin=subprocess.DEVNULL,
                            capture_output=True, start_new_session=True, timeout=60)
    if result.returncode != 1 or b"there is no terminal to ask for the PIN on" not in result.stderr:
        fail("without a terminal: exit status %d, stderr %r" % (result.returncode, result.stderr))


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        for row in ROWS:
            run_row(probe, work, *row)
        run_without_terminal(probe, work)
    print("pin_prompt: %d rows passed" % (len(ROWS) + 1))


if __name__ == "__main__":
    main()
