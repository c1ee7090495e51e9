"""Runs a writer that reads its input from a pipe, either to its end or killed as a crash kills it.

A killed writer is handed a fixed number of bytes and then left waiting for more: once it has read them
all and its output has stopped growing, it is killed. What it leaves depends on what it was given, never
on timing, so every run of the corpus writes the same bytes.
"""
import array
import fcntl
import pathlib
import subprocess
import termios
import threading
import time

# How long the output must keep its size, all input read, before the writer counts as waiting for more.
SETTLED_SECONDS = 0.6
POLL_SECONDS = 0.05
# A writer that neither settles nor ends within this is broken, not slow.
TIMEOUT_SECONDS = 600


class WriterError(RuntimeError):
    pass


def _feed(process: subprocess.Popen, data: bytes, close: bool) -> None:
    try:
        process.stdin.write(data)
        process.stdin.flush()
        if close:
            process.stdin.close()
    except BrokenPipeError:
        pass


def _unread(process: subprocess.Popen) -> int:
    """The bytes still in the pipe to the writer, which it has not read yet."""
    count = array.array("i", [0])
    fcntl.ioctl(process.stdin.fileno(), termios.FIONREAD, count)
    return count[0]


def _size(path: pathlib.Path) -> int:
    try:
        return path.stat().st_size
    except FileNotFoundError:
        return -1


def run_to_end(argv: list, data: bytes, output: pathlib.Path) -> None:
    """The writer given all of data and then the end of its input: what it leaves when it finishes."""
    output.unlink(missing_ok=True)
    run = subprocess.run(argv, input=data, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         timeout=TIMEOUT_SECONDS)
    if run.returncode != 0 or not output.exists():
        raise WriterError(f"{argv[0]} failed ({run.returncode}): {run.stderr.decode(errors='replace')[-400:]}")


def run_killed(argv: list, data: bytes, output: pathlib.Path) -> None:
    """The writer given data and no end of input, killed once it has read it all and its output settles."""
    output.unlink(missing_ok=True)
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    feeder = threading.Thread(target=_feed, args=(process, data, False))
    feeder.start()
    deadline = time.monotonic() + TIMEOUT_SECONDS
    last, quiet_since = -1, time.monotonic()
    try:
        while True:
            time.sleep(POLL_SECONDS)
            size = _size(output)
            now = time.monotonic()
            if size != last or feeder.is_alive() or _unread(process) > 0:
                last, quiet_since = size, now
            elif now - quiet_since >= SETTLED_SECONDS:
                if size < 0:
                    raise WriterError(f"{argv[0]} waits for more input before it writes anything")
                break
            if process.poll() is not None:
                raise WriterError(f"{argv[0]} ended before it was killed ({process.returncode})")
            if now > deadline:
                raise WriterError(f"{argv[0]} never settled")
    finally:
        process.kill()
        process.wait()
        feeder.join()
        # The pipe's far end is gone with the writer; closing ours may not raise.
        try:
            process.stdin.close()
        except BrokenPipeError:
            pass
