#!/usr/bin/env python3
"""How long --qmp stops a running guest, and what a whole --list run costs against --image:

    bench/qmp_snapshot.py --tools DIR --host slingerpotvast [--runs N]

FreeDOS boots in QEMU with two TSRs (the case of tests/dos/realdos_qmp.py, with its second
QMP socket) and waits at its prompt. N times, one after the other:

- `--qmp SOCKET --json`: the guest's stop as QEMU's own STOP and RESUME events stamp it
  (read on the harness's socket, which QEMU also sends every event to), and as the
  program measured it (its "stoppedMilliseconds", from stop sent to cont answered);
- the wall time of `--qmp SOCKET --list`;
- the wall time of `--image FILE --list` on a memsave dump of the same guest.

Medians and the highest, in milliseconds. Without the FreeDOS kit it says so in one line.
"""
import argparse
import json
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "dos"))
import realdos as rd  # noqa: E402
from realdos_qmp import ALPHA, ALPHA_TAIL, BETA, BETA_TAIL, KERNEL, QmpMachine, memsave_dump  # noqa: E402


def events_until_reply(qmp):
    """The events QEMU has sent the harness since its last reply, read up to a query-status reply."""
    qmp.sock.sendall(b'{"execute": "query-status"}\n')
    events = []
    while True:
        message = json.loads(qmp.reader.readline())
        if "event" not in message:
            return events
        events.append(message)


def stamp(event):
    return event["timestamp"]["seconds"] + event["timestamp"]["microseconds"] / 1e6


def wall(command):
    """Milliseconds of one run, which must succeed; and its standard output."""
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    took = (time.perf_counter() - start) * 1000
    if done.returncode != 0:
        raise RuntimeError("%s ended %d: %s" % (" ".join(command), done.returncode, done.stderr))
    return took, done.stdout


def figures(name, values):
    print("%-52s %9.3f %9.3f" % (name, statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    kit, _, stop = rd.ready(KERNEL, args.tools, False)
    if stop is not None:
        return 0
    tsr = Path(args.tools) / "TSR.COM"
    files = {"TSR\\ALPHA.COM": tsr, "TSR\\BETA.COM": tsr}
    autoexec = "@ECHO OFF\n%s %s\n%s %s\n" % (ALPHA, ALPHA_TAIL, BETA, BETA_TAIL)
    qemu_stop, program_stop, qmp_list, image_list = [], [], [], []
    with tempfile.TemporaryDirectory(prefix="slinger-bench-qmp-") as folder, \
            QmpMachine(KERNEL, kit, files, KERNEL.config(), autoexec) as dos:
        dos.wait_for_prompt()
        dump = Path(folder) / "dump.bin"
        memsave_dump(dos, dump)
        events_until_reply(dos.qmp)
        qmp = [args.host, "--qmp", dos.slinger_socket]
        for _ in range(args.runs):
            _, document = wall(qmp + ["--json"])
            program_stop.append(json.loads(document)["source"]["stoppedMilliseconds"])
            events = {e["event"]: stamp(e) for e in events_until_reply(dos.qmp)}
            qemu_stop.append((events["RESUME"] - events["STOP"]) * 1000)
            qmp_list.append(wall(qmp + ["--list"])[0])
            events_until_reply(dos.qmp)
            image_list.append(wall([args.host, "--image", str(dump), "--list"])[0])
    print("%-52s %9s %9s  (%d runs, milliseconds)" % ("", "median", "highest", args.runs))
    figures("guest stopped, QEMU's STOP to RESUME events", qemu_stop)
    figures("guest stopped, as --json's stoppedMilliseconds", program_stop)
    figures("--qmp SOCKET --list, whole run", qmp_list)
    figures("--image FILE --list (a memsave dump), whole run", image_list)
    return 0


if __name__ == "__main__":
    sys.exit(main())
