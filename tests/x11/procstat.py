"""What a running process costs and holds, read from /proc and from the X
server: CPU time and voluntary context switches over all its threads,
resident, proportional and private memory, open files, and the X resources
its clients own (X-Resource extension)."""

import os


def threads(pid):
    try:
        return sorted(int(t) for t in os.listdir("/proc/%d/task" % pid))
    except FileNotFoundError:
        return []


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return ""


def thread_name(pid, tid):
    return _read("/proc/%d/task/%d/comm" % (pid, tid)).strip()


def cpu_ns(pid, tid=None):
    """Time spent on a CPU, in nanoseconds, by one thread or by all (from
    schedstat: exact, where /proc/PID/stat counts in 10 ms ticks)."""
    tids = [tid] if tid is not None else threads(pid)
    total = 0
    for t in tids:
        fields = _read("/proc/%d/task/%d/schedstat" % (pid, t)).split()
        if fields:
            total += int(fields[0])
    return total


def voluntary_switches(pid, tid=None):
    tids = [tid] if tid is not None else threads(pid)
    total = 0
    for t in tids:
        for line in _read("/proc/%d/task/%d/status" % (pid, t)).splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def per_thread(pid):
    """{tid: (name, cpu_ns, voluntary switches)} for every thread."""
    return {t: (thread_name(pid, t), cpu_ns(pid, t), voluntary_switches(pid, t)) for t in threads(pid)}


def memory(pid):
    """RSS, PSS, USS (private clean + private dirty) and private dirty in
    KiB. Clean private pages are pages of files, libraries mostly, that no
    other running process has touched: the kernel can drop them and read
    them again. Dirty ones (the heap, stacks, written data) it cannot."""
    values = {}
    for line in _read("/proc/%d/smaps_rollup" % pid).splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[2] == "kB":
            values[parts[0].rstrip(":")] = int(parts[1])
    return {"rss": values.get("Rss", 0), "pss": values.get("Pss", 0),
            "uss": values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
            "dirty": values.get("Private_Dirty", 0)}


def open_files(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except FileNotFoundError:
        return 0


def x_resources(display, pid):
    """{resource type name: count} over the X clients of process pid, from
    the X-Resource extension; None when the server has no such extension."""
    from Xlib.ext import res
    if not display.has_extension(res.extname):
        return None
    ids = display.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}])
    bases = [i.spec.client for i in ids.ids if i.spec.mask == res.LocalClientPIDMask and i.value and
             i.value[0] == pid]
    counts = {}
    for base in bases:
        reply = display.res_query_client_resources(base)
        for t in reply.types:
            name = display.get_atom_name(t.resource_type)
            counts[name] = counts.get(name, 0) + t.count
    return counts
