"""python3 -m codegen [--check], from the repository root; python3 <root>/codegen works anywhere."""

import os
import sys

sys.dont_write_bytecode = True
if not __package__:
    # Run as a directory: make the package importable from wherever the command was given.
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from codegen.generate import main  # noqa: E402

sys.exit(main())
