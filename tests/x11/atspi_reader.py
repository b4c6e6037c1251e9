"""A reader on the accessibility bus of a test session, as a screen reader
is one: it reads a program's accessible tree through libatspi (pyatspi),
presses what can be pressed, and keeps the events it heard.

It runs as a process of its own, because libatspi keeps one connection to
one accessibility bus for the life of a process, and each session has a bus
of its own. It answers requests on standard input, one JSON object a line,
with one JSON line each:

  {"op": "tree", "pid": PID}             the program's windows and their children
  {"op": "press", "pid": PID, "path": [WINDOW, CHILD, ...], "action": NAME}
  {"op": "events"}                       what was heard since the last time asked
  {"op": "validate", "pid": PID}         what accerciser's basic checks find in the program
"""

import json
import sys
import types

import pyatspi
from gi.repository import GLib

EVENTS = ("window:activate", "focus:", "object:state-changed:focused", "object:state-changed:checked",
          "object:property-change:accessible-description", "object:property-change:accessible-name")

heard = []


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [{"name": action.getName(i), "key": action.getKeyBinding(i)} for i in range(action.nActions)]


def node(acc, depth=0):
    """What a reader learns of an object, fresh from the program: nothing
    libatspi kept from earlier counts."""
    acc.clearCache()
    out = {"role": acc.getRole().value_nick, "role_name": acc.getLocalizedRoleName(), "name": acc.name,
           "description": acc.description, "states": sorted(pyatspi.stateToString(s) for s in acc.getState().getStates()),
           "actions": actions(acc)}
    try:
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out["extents"] = [x, y, w, h]
    except NotImplementedError:
        pass
    if depth < 4:
        out["children"] = [node(c, depth + 1) for c in acc if c is not None]
    return out


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


ACCERCISER_CHECKS = "/usr/share/accerciser/plugindata/validate/basic.py"


def accerciser_checks():
    """The checks of accerciser's validator ("Basic"), loaded as its plug-in
    loads them but without its window: each is a Validator that tests one
    object before its children and one after, and reports to a view."""
    checks = []

    class Validator:
        def __init_subclass__(cls, **kwargs):
            super().__init_subclass__(**kwargs)
            checks.append(cls())

        def condition(self, acc):
            return True

        def before(self, acc, state, view):
            pass

        def after(self, acc, state, view):
            pass

    sys.modules["validate"] = types.SimpleNamespace(Validator=Validator)
    with open(ACCERCISER_CHECKS) as f:
        exec(compile(f.read(), ACCERCISER_CHECKS, "exec"), {"__name__": "basic"})
    return checks


class Report:
    def __init__(self):
        self.found = []

    def error(self, text, acc, url=""):
        self.found.append({"text": text, "role": acc.getRole().value_nick, "name": acc.name})

    warn = info = debug = error


def validate(app):
    """Runs the checks over the program as the validator walks it: each
    object, then its children, then the object again."""
    checks, report, state = accerciser_checks(), Report(), {}

    def run(acc, before):
        for check in checks:
            try:
                ok = check.condition(acc)
            except Exception:
                continue
            if ok:
                try:
                    (check.before if before else check.after)(acc, state, report)
                except Exception as e:
                    report.error("%s: %s" % (type(e).__name__, e), acc)

    def walk(acc):
        acc.clearCache()
        run(acc, True)
        if not acc.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS):
            for child in acc:
                if child is not None:
                    walk(child)
        run(acc, False)

    walk(app)
    return report.found


def answer(request):
    op = request["op"]
    if op == "events":
        out = list(heard)
        heard.clear()
        return out
    app = application(request["pid"])
    if app is None:
        return None
    if op == "tree":
        return node(app)
    if op == "validate":
        return validate(app)
    if op == "press":
        acc = app
        for index in request["path"]:
            acc = acc.getChildAtIndex(index)
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == request["action"]:
                return bool(action.doAction(i))
        return False
    raise ValueError("no such request: %r" % op)


def on_event(event):
    try:
        source = {"role": event.source.getRole().value_nick, "name": event.source.name,
                  "description": event.source.description,
                  "states": sorted(pyatspi.stateToString(s) for s in event.source.getState().getStates()),
                  "actions": actions(event.source)}
    except Exception:   # gone already
        source = None
    data = event.any_data
    heard.append({"type": event.type, "detail1": event.detail1, "source": source,
                  "any_data": data if isinstance(data, (str, int, float, bool, type(None))) else None})


def on_request(channel, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        reply = {"ok": answer(json.loads(line))}
    except Exception as e:
        reply = {"error": "%s: %s" % (type(e).__name__, e)}
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()
    return True


def main():
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_request)
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
