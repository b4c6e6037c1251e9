"""A wall clock of the tests' own for the program under test: libfaketime
offsets it from the real one by what a timestamp file says, and leaves the
monotonic clock alone, so the program's timers run as ever."""

import datetime
import os
import shutil
import tempfile
import time
import zoneinfo

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")


class FakeTime:
    """A wall clock offset from the real one by what a timestamp file says;
    libfaketime reads the file again at every call, so writing it moves
    the clock of the running program."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="faketime-")
        self.file = os.path.join(self.dir, "timestamp")
        self.offset = 0.0
        self._write()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self):
        return {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE": self.file, "FAKETIME_NO_CACHE": "1",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "Europe/Berlin"}

    def _write(self):
        with open(self.file + ".new", "w") as f:
            f.write("%+.3f\n" % self.offset)
        os.rename(self.file + ".new", self.file)

    def now(self):
        return time.time() + self.offset

    def set(self, local):
        """Moves the clock to a local time in Berlin, a naive datetime; the
        first of two equal times in the autumn."""
        self.offset = local.replace(tzinfo=BERLIN).timestamp() - time.time()
        self._write()

    def jump(self, seconds):
        self.offset += seconds
        self._write()


def local(epoch):
    return datetime.datetime.fromtimestamp(epoch, BERLIN)
