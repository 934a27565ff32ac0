"""The package's version: the library's own (the build checks that both agree)."""

__version__ = "2.72"
