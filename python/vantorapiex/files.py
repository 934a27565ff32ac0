"""Files written whole or not at all."""

from __future__ import annotations

import os
import tempfile


def write_file_atomically(path: str | os.PathLike[str], data: bytes) -> None:
    """Writes `data` to a new file beside `path`, syncs it and renames it over `path`: a
    reader sees the old file or the whole new one, never a part."""
    target = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(target))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".", suffix=".tmp")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
