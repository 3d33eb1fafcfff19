#!/usr/bin/env python3
"""scripts/check-layers on small source trees of its own: a clean tree passes, and a tree with one
wrong include of each kind fails, naming the file. The repository's own tree passes too.

Usage: tst_checklayers.py CHECK_LAYERS_SCRIPT REPOSITORY_ROOT
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
REPOSITORY = None

# A small tree with a file in every layer and the includes today's code makes: all allowed.
CLEAN = {
    "src/core/log.h": "#pragma once\n#include <QString>\n",
    "src/core/log.cpp": '#include "core/log.h"\n#include <sqlite3.h>\n',
    "src/data/store.h": '#pragma once\n#include "core/log.h"\n',
    "src/data/store.cpp": '#include "data/store.h"\n#include "store.h"\n#include <sqlite3.h>\n',
    "src/sync/firestore/client.h": '#pragma once\n#include "core/log.h"\n',
    "src/sync/firestore/client.cpp":
        '#include "client.h"\n#include <grpcpp/grpcpp.h>\n#include "google/firestore/v1/write.pb.h"\n',
    "src/sync/account.h": '#pragma once\n#include "data/store.h"\n#include "sync/firestore/client.h"\n',
    "src/sync/account.cpp": '#include "sync/account.h"\n',
    "src/app/shell.h": '#pragma once\n#include "data/store.h"\n',
    "src/app/shell.cpp": '#include "app/shell.h"\n#include "sync/account.h"\n',
    "src/cli/main.cpp": '#include "sync/account.h"\n#include "sync/firestore/client.h"\n',
    "src/ui/common/popover.h": '#pragma once\n#include "app/shell.h"\n',
    "src/ui/home/homeview.h": '#pragma once\n#include "ui/common/popover.h"\n',
    "src/ui/editor/editor.h": '#pragma once\n#include "../common/popover.h"\n',
    "src/ui/formatting/toolbar.cpp": '#include "ui/editor/editor.h"\n',
    "src/ui/lock/gate.cpp": '#include "ui/home/homeview.h"\n',
    "src/ui/settings/screen.cpp": '#include "ui/lock/gate.cpp"\n',
    "src/ui/mainwindow.cpp": '#include "ui/home/homeview.h"\n#include "ui/settings/screen.cpp"\n',
    "src/main/main.cpp": '#include "ui/mainwindow.cpp"\n#include "core/log.h"\n',
    # Commented out: not an include.
    "src/data/notes.cpp": '// #include "sync/account.h"\n/*\n#include "sync/account.h"\n*/\n',
}


def run_check(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def tree(self, extra):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for name, text in {**CLEAN, **extra}.items():
            path = os.path.join(directory.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as handle:
                handle.write(text)
        return directory.name

    def test_clean_tree_passes(self):
        result = run_check(self.tree({}))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_repository_passes(self):
        result = run_check(REPOSITORY)
        self.assertEqual(result.returncode, 0, result.stderr)

    # (what, the file added or replaced, its text, what the report says about it)
    BAD = [
        ("a lower layer including a higher one", "src/data/bad.cpp",
         '#include "sync/account.h"\n', 'data may not include "sync/account.h"'),
        ("core including data", "src/core/bad.h", '#include "data/store.h"\n',
         'core may not include "data/store.h"'),
        ("a relative include up and across", "src/data/bad.cpp", '#include "../sync/account.h"\n',
         'data may not include "sync/account.h"'),
        ("a relative include next to the file", "src/ui/common/bad.cpp",
         '#include "../home/homeview.h"\n', 'ui/common may not include "ui/home/homeview.h"'),
        ("an angle-bracket include of a project header", "src/data/bad.cpp",
         "#include <sync/account.h>\n", 'data may not include "sync/account.h"'),
        ("an include through a macro", "src/data/bad.cpp", "#define H \"core/log.h\"\n#include H\n",
         "include through a macro"),
        ("a continued include line", "src/data/bad.cpp", '#include \\\n  "sync/account.h"\n',
         'data may not include "sync/account.h"'),
        ("a .hpp header", "src/data/bad.hpp", '#include "sync/account.h"\n', "src/data/bad.hpp:1"),
        ("a .hh header", "src/data/bad.hh", '#include "sync/account.h"\n', "src/data/bad.hh:1"),
        ("an .inl file", "src/data/bad.inl", '#include "sync/account.h"\n', "src/data/bad.inl:1"),
        ("an .ipp file", "src/data/bad.ipp", '#include "sync/account.h"\n', "src/data/bad.ipp:1"),
        ("a .cc file", "src/data/bad.cc", '#include "sync/account.h"\n', "src/data/bad.cc:1"),
        ("a .cxx file", "src/data/bad.cxx", '#include "sync/account.h"\n', "src/data/bad.cxx:1"),
        ("an app header passing sync through to the views", "src/app/shell.h",
         '#pragma once\n#include "sync/account.h"\n', 'through app/shell.h'),
        ("sqlite in the views", "src/ui/home/bad.cpp", "#include <sqlite3.h>\n",
         "ui/home may not include the storage or wire header <sqlite3.h>"),
        ("gRPC in the app shell", "src/app/bad.cpp", "#include <grpcpp/grpcpp.h>\n",
         "app may not include the storage or wire header <grpcpp/grpcpp.h>"),
        ("protobuf in the views", "src/ui/bad.cpp", "#include <google/protobuf/message.h>\n",
         "<google/protobuf/message.h>"),
        ("a generated Firestore header in the views", "src/ui/editor/bad.cpp",
         '#include "google/firestore/v1/write.pb.h"\n', "<google/firestore/v1/write.pb.h>"),
        ("sqlite reaching the views through a data header", "src/data/store.h",
         "#pragma once\n#include <sqlite3.h>\n", "<sqlite3.h> through data/store.h"),
        ("sync in the views", "src/ui/settings/bad.cpp", '#include "sync/account.h"\n',
         'ui/settings may not include "sync/account.h"'),
        ("the Firestore client in the views", "src/ui/lock/bad.cpp",
         '#include "sync/firestore/client.h"\n', 'ui/lock may not include "sync/firestore/client.h"'),
        ("ui/common including ui/home", "src/ui/common/bad.cpp", '#include "ui/home/homeview.h"\n',
         'ui/common may not include "ui/home/homeview.h"'),
        ("ui/home including ui/lock", "src/ui/home/bad.cpp", '#include "ui/lock/gate.cpp"\n',
         'ui/home may not include "ui/lock/gate.cpp"'),
        ("the app shell including the views", "src/app/bad.cpp", '#include "ui/mainwindow.cpp"\n',
         'app may not include "ui/mainwindow.cpp"'),
        ("the command-line tool including the views", "src/cli/bad.cpp",
         '#include "ui/home/homeview.h"\n', 'cli may not include "ui/home/homeview.h"'),
        ("the command-line tool including the app shell", "src/cli/bad.cpp", '#include "app/shell.h"\n',
         'cli may not include "app/shell.h"'),
        ("a view including main", "src/ui/bad.cpp", '#include "main/main.cpp"\n',
         'ui may not include "main/main.cpp"'),
        ("a folder in no layer", "src/extra/x.cpp", '#include "core/log.h"\n',
         "src/extra is in no layer"),
        ("a header that does not exist", "src/data/bad.cpp", '#include "data/gone.h"\n',
         'no such header "data/gone.h"'),
        ("an include leaving src/", "src/data/bad.cpp", '#include "../../tests/x.h"\n', "outside src/"),
    ]

    def test_each_wrong_include_fails(self):
        for what, name, text, said in self.BAD:
            with self.subTest(what):
                extra = {name: text}
                if name == "src/data/bad.cpp" and "tests/x.h" in text:
                    extra["tests/x.h"] = "#pragma once\n"
                result = run_check(self.tree(extra))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(said, result.stderr)


if __name__ == "__main__":
    SCRIPT, REPOSITORY = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
