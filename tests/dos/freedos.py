"""FreeDOS in QEMU the way scripts and the release checks ask for it: realdos.Machine with
the FreeDOS kernel, and the FreeDOS kit found as for the suite.

    kit = find_kit()                      # None: print SKIP_MESSAGE and skip
    with FreeDos(kit, {"SLINGER.COM": path}, autoexec="@ECHO OFF\\n") as dos:
        dos.wait_for_prompt()

UPPER_CONFIG needs tools=, the build's folder with PAMRW.SYS in it.
"""
from realdos import *  # noqa: F401,F403 (the machine's helpers, under their old names)
from realdos import KERNELS, Machine, find_kit as _find_kit, missing_kit_line, upper_files

KERNEL = KERNELS["freedos"]
SKIP_MESSAGE = missing_kit_line(KERNEL.name)
PLAIN_CONFIG = KERNEL.config()
UPPER_CONFIG = KERNEL.config(upper=True)


def find_kit(source_dir=None):
    """The FreeDOS kit's bin/ folder, or None (source_dir is no longer used)."""
    return _find_kit(KERNEL.name)


class FreeDos(Machine):
    """A FreeDOS machine; with upper memory in config_sys the drivers come along."""

    def __init__(self, kit, files=None, config_sys=PLAIN_CONFIG, autoexec="", timeout=DEFAULT_TIMEOUT,
                 tools=None):
        files = dict(files or {})
        if "UMB" in config_sys.upper():
            drivers, skip = upper_files(KERNEL, tools)
            if drivers is None:
                raise RuntimeError(skip)
            files = {**drivers, **files}
        super().__init__(KERNEL, kit, files, config_sys, autoexec, timeout)
