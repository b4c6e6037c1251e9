"""Orca, the screen reader, as its own launcher starts it, but for a test
session: its debug log written line by line to the file named first, so
what it would say (SPEECH OUTPUT) and show in braille (BRAILLE LINE) can be
read as it happens; its settings in the directory named second; and no
look for other Orcas of the same user, which on a shared machine run on
other displays and are none of this session's business.

With --speech-only the log holds those two kinds of line alone, with the
line that says Orca's event loop starts and those that say what it made of
mouse buttons (screenreader.py waits on them), and Orca works out nothing
else for it: it then asks the programs it reads no more than it does for a
user."""

import sys

LOGGED = ("SPEECH OUTPUT", "BRAILLE LINE", "ORCA: Starting registry", "EVENT MANAGER: Queueing mouse:button",
          "^^^^^ PROCESS OBJECT EVENT mouse:button")


def main():
    log, prefs = sys.argv[1], sys.argv[2]
    speech_only = "--speech-only" in sys.argv[3:]
    sys.argv = ["orca"]
    from orca import debug
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", buffering=1)
    if speech_only:
        debug.debugLevel = debug.LEVEL_OFF
        file = debug.debugFile

        def println(level, text="", timestamp=False):
            if text.startswith(LOGGED):
                file.write(text + "\n")
        debug.println = println
    else:
        debug.debugLevel = debug.LEVEL_INFO
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
