#!/usr/bin/env python3
"""Self-test of tools/check-unreached: a stand-in lister prints fixed findings; the checker must fail exactly
on findings the allow list lacks, whatever their line numbers, and pass where the lister is absent."""
import json
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-unreached")

FINDINGS = {
    "reached only from tests": [{"path": "a/x.cpp", "line": 10, "name": "A::peek", "test_refs": 2}],
    "never referenced": [{"path": "b/y.h", "line": 3, "name": "b::unused", "test_refs": 0}],
    "counts": {"reached only from tests": 1, "never referenced": 1},
}


def run(root, allow, tool=True, env_extra=None, args=()):
    os.makedirs(os.path.join(root, "tools"), exist_ok=True)
    with open(os.path.join(root, "tools", "unreached-allow.txt"), "w") as f:
        f.write(allow)
    lister = os.path.join(root, "lister.py")
    with open(lister, "w") as f:
        f.write("import json, sys\nprint(json.dumps(%r))\n" % (FINDINGS,))
    env = dict(os.environ)
    env["OXL_UNREACHED_TOOL"] = lister if tool else os.path.join(root, "absent")
    env.pop("OXL_UNREACHED_REPORT_ONLY", None)
    env.update(env_extra or {})
    p = subprocess.run([sys.executable, CHECKER, *args, root], capture_output=True, text=True, env=env)
    return p.returncode, p.stdout


def main():
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: exit {got}, expected {want}")

    both = "# comment\n\na/x.cpp  A::peek  accessor for tests\nb/y.h b::unused kept for outside callers\n"
    cases = [
        ("every finding listed", both, {}, (), True, 0),
        ("one finding unlisted", "a/x.cpp A::peek accessor for tests\n", {}, (), True, 1),
        ("same name in another file does not count", "a/z.cpp A::peek r\nb/y.h b::unused r\n", {}, (), True, 1),
        ("an entry without a reason", "a/x.cpp A::peek\nb/y.h b::unused r\n", {}, (), True, 1),
        ("report only by argument", "", {}, ("--report-only",), True, 0),
        ("report only by environment", "", {"OXL_UNREACHED_REPORT_ONLY": "1"}, (), True, 0),
        ("no lister beside the clone", "", {}, (), False, 0),
        ("a stale entry alone does not fail", both + "c/gone.cpp c::gone removed since\n", {}, (), True, 0),
    ]
    for what, allow, env, args, tool, want in cases:
        with tempfile.TemporaryDirectory() as root:
            code, out = run(root, allow, tool, env, args)
            expect(what, code, want)
            if what == "a stale entry alone does not fail" and "c::gone" not in out:
                failures.append(f"{what}: the stale entry is not named")
            if what == "no lister beside the clone" and "absent" not in out:
                failures.append(f"{what}: does not say the lister is absent")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
