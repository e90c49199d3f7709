#!/usr/bin/env python3
"""qvpass as a command-line tool: argument lists and standard input against exit code,
standard output and standard error. Usage: check_qvpass.py QVPASS VERSION [RUNNER]
RUNNER is the Wine wrapper for the Windows build, absent for the native one."""
import os
import re
import subprocess
import sys

exe, version = sys.argv[1], sys.argv[2]
runner = sys.argv[3:]
native = not runner

CLOSED = object()  # standard input closed
DIRECTORY = object()  # standard input a directory: every read fails
HINT = "; try 'qvpass --help'\n"
PW1023 = "p" * 1023
SITE1023 = "s" * 1019 + ".com"
NO_PASSWORD = "qvpass: no personal password on standard input\n"
CANNOT_READ = "qvpass: cannot read the personal password from standard input\n"
ALNUM16 = re.compile(r"[A-Za-z][A-Za-z0-9]{15}\n")

# (arguments, standard input, exit code, standard output, standard error); a compiled
# pattern must match the whole text, a tuple lists the texts accepted.
CASES = [
    # Site passwords pinned when the character table was fixed.
    (["example.com"], b"secret\n", 0, "AOp4zGu0Pm4jh6vh\n", ""),
    (["shop.example.com"], b"secret\n", 0, "AOp4zGu0Pm4jh6vh\n", ""),
    (["http://www.Example.COM/login?x=1"], b"secret\n", 0, "AOp4zGu0Pm4jh6vh\n", ""),
    (["--type", "1", "example.com"], b"secret\n", 0, "AmNcz2D4\n", ""),
    (["--type", "2", "example.com"], b"secret\n", 0, "AHR3zNHw0OmG\n", ""),
    (["--type", "4", "example.com"], b"secret\n", 0, "18748150\n", ""),
    (["--type", "0", "example.com"], b"secret\n", 0, "secret\n", ""),
    (["--name", "full", "mail.example.com"], b"correct horse battery staple\n", 0,
     "vu27JVn0c0ozuuUo\n", ""),
    (["--name", "any", "co.uk"], b"P\xe4ssw\xf6rd\n", 0, "uSjFHID2tDfRJm1D\n", ""),
    (["--name=full", "mail.example.com"], b"correct horse battery staple\n", 0,
     "vu27JVn0c0ozuuUo\n", ""),
    # A base site name that unrelated sites share: the add-on's password (that of co.uk
    # itself, as --name any co.uk gives) and one warning line; an ordinary site, none.
    (["shop.example.co.uk"], b"secret\n", 0, "uP4YBkmYZKyOokN9\n",
     "qvpass: warning: the base site name 'co.uk' is shared by unrelated sites; "
     "use --name full to give this site a password of its own\n"),
    (["--name", "any", "co.uk"], b"secret\n", 0, "uP4YBkmYZKyOokN9\n", ""),
    (["--name", "full", "shop.example.co.uk"], b"secret\n", 0, "DZwGZd2BLZLTtJH9\n", ""),
    # Types by name: a short word or the text of the dialog's list, in any letter case.
    (["--type", "standard", "example.com"], b"secret\n", 0, "AmNcz2D4\n", ""),
    (["--type", "Quorvane Standard Encryption (Default)", "example.com"], b"secret\n", 0,
     "AmNcz2D4\n", ""),
    (["--type", "super", "example.com"], b"secret\n", 0, "AHR3zNHw0OmG\n", ""),
    (["--type", "Quorvane Super Encryption", "example.com"], b"secret\n", 0,
     "AHR3zNHw0OmG\n", ""),
    (["--type", "MAX", "example.com"], b"secret\n", 0, "AOp4zGu0Pm4jh6vh\n", ""),
    (["--type=quorvane max encryption", "example.com"], b"secret\n", 0,
     "AOp4zGu0Pm4jh6vh\n", ""),
    (["--type", "numeric", "example.com"], b"secret\n", 0, "18748150\n", ""),
    (["--type", "Quorvane Numeric Only Encryption", "example.com"], b"secret\n", 0,
     "18748150\n", ""),
    (["--type", "none", "example.com"], b"secret\n", 0, "secret\n", ""),
    (["--type", "No Encryption (Quorvane Disabled)", "example.com"], b"secret\n", 0,
     "secret\n", ""),
    # "--" ends the options: a site may start with "-", options after it are sites.
    (["--type", "0", "--", "-abc.example"], b"secret\n", 0, "secret\n", ""),
    (["--", "-abc.example"], b"secret\n", 0, ALNUM16, ""),
    (["--type", "0", "--", "--type"], b"secret\n", 0, "secret\n", ""),
    (["-abc.example"], b"secret\n", 2, "", "qvpass: unknown option '-abc.example'" + HINT),
    (["--", "a.example", "--", "b"], b"secret\n", 2, "",
     "qvpass: more than one site given ('--')" + HINT),
    # Help and version on standard output, without reading standard input.
    (["--help"], CLOSED, 0, re.compile(r"usage: qvpass .*\n\n.*--type.*none.*standard.*super"
                                       r".*max.*numeric.*--name.*base.*full.*any.*", re.S), ""),
    (["-h", "example.com"], CLOSED, 0, re.compile(r"usage: qvpass .*", re.S), ""),
    (["--version"], CLOSED, 0, "qvpass (Quorvane Pro) %s\n" % version, ""),
    # Bad usage names what was wrong: one line, exit code 2.
    (["--type", "5", "example.com"], b"secret\n", 2, "", "qvpass: unknown type '5'" + HINT),
    (["--type", "-1", "example.com"], b"secret\n", 2, "", "qvpass: unknown type '-1'" + HINT),
    (["--type", "x", "example.com"], b"secret\n", 2, "", "qvpass: unknown type 'x'" + HINT),
    (["--type", "03", "example.com"], b"secret\n", 2, "", "qvpass: unknown type '03'" + HINT),
    (["--type=", "example.com"], b"secret\n", 2, "", "qvpass: unknown type ''" + HINT),
    (["example.com", "--type"], b"secret\n", 2, "",
     "qvpass: option '--type' needs a value" + HINT),
    (["--name", "other", "example.com"], b"secret\n", 2, "",
     "qvpass: unknown name 'other' (base, full or any)" + HINT),
    (["--typo", "example.com"], b"secret\n", 2, "", "qvpass: unknown option '--typo'" + HINT),
    ([], b"secret\n", 2, "", "qvpass: no site given" + HINT),
    ([""], b"secret\n", 2, "", "qvpass: no site given" + HINT),
    (["--"], b"secret\n", 2, "", "qvpass: no site given" + HINT),
    (["one", "two"], b"secret\n", 2, "", "qvpass: more than one site given ('two')" + HINT),
    # No personal password is an error, never the password of an empty one.
    (["example.com"], b"", 1, "", NO_PASSWORD),
    (["example.com"], b"\n", 1, "", NO_PASSWORD),
    (["example.com"], b"\r\n", 1, "", NO_PASSWORD),
    (["example.com"], CLOSED, 1, "", (NO_PASSWORD, CANNOT_READ)),
    # Only the first line counts, without its line end; a missing line end is fine.
    (["--type", "0", "example.com"], b"pw\r\nsecond\n", 0, "pw\n", ""),
    (["--type", "0", "example.com"], b"pw", 0, "pw\n", ""),
    # A NUL byte would silently cut the password short: refused.
    (["example.com"], b"pw\0xyz\n", 2, "", "qvpass: the personal password holds a NUL byte\n"),
    # The limits: 1023 bytes each, with or without a line end.
    (["--type", "0", "example.com"], (PW1023 + "\r\n").encode(), 0, PW1023 + "\n", ""),
    (["--type", "0", "example.com"], PW1023.encode(), 0, PW1023 + "\n", ""),
    (["example.com"], (PW1023 + "p\n").encode(), 2, "",
     "qvpass: the personal password is longer than 1023 bytes\n"),
    (["example.com"], ("p" * 5000).encode(), 2, "",
     "qvpass: the personal password is longer than 1023 bytes\n"),
    (["--type", "0", "--name", "any", SITE1023], b"secret\n", 0, "secret\n", ""),
    ([SITE1023 + "m"], b"secret\n", 2, "", "qvpass: the site is longer than 1023 bytes\n"),
    # A host that decodes to what no host name may hold gives no site password at all.
    (["http://bank.example%2F.attacker.example/"], b"pw\n", 2, "",
     re.compile(r"qvpass: the address has no host name.*\n", re.S)),
    (["http://bank.example%00.attacker.example/"], b"pw\n", 2, "",
     re.compile(r"qvpass: the address has no host name.*\n", re.S)),
]
# An address is split before it is decoded: an escape in the user information never lends
# the address another site's host. Each address gives the password of the host beside it.
SAME_HOST = [
    ("http://bank.example%2F@attacker.example/login", "attacker.example"),
    ("http://bank.example%23@attacker.example/login", "attacker.example"),
    ("http://bank.example%3F@attacker.example/login", "attacker.example"),
    ("http://bank.example%00@attacker.example/login", "attacker.example"),
    ("http://bank.example:1@attacker.example/", "attacker.example"),
    ("http://b%61nk.example:port/", "bank.example"),
]
if native:
    CASES.append((["example.com"], DIRECTORY, 1, "", CANNOT_READ))


def run(args, stdin):
    kwargs = {}
    if stdin is CLOSED:
        kwargs["preexec_fn"] = lambda: os.close(0)
    elif stdin is DIRECTORY:
        kwargs["stdin"] = os.open("/", os.O_RDONLY)
    else:
        kwargs["input"] = stdin
    p = subprocess.run(runner + [exe] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60, **kwargs)
    if "stdin" in kwargs:
        os.close(kwargs["stdin"])
    decode = lambda b: b.replace(b"\r\n", b"\n").decode("latin-1")
    return p.returncode, decode(p.stdout), decode(p.stderr)


def matches(want, got):
    if isinstance(want, tuple):
        return got in want
    if isinstance(want, re.Pattern):
        return want.fullmatch(got) is not None
    return want == got


def shorten(x):
    text = repr(x)
    return text if len(text) < 120 else text[:100] + "...(%d)" % len(text)


failures = 0
for args, stdin, want_rc, want_out, want_err in CASES:
    rc, out, err = run(args, stdin)
    if rc != want_rc or not matches(want_out, out) or not matches(want_err, err):
        failures += 1
        print("FAIL: qvpass %s < %s\n  got  rc=%d out=%s err=%s\n  want rc=%d out=%s err=%s"
              % (shorten(args), shorten(stdin), rc, shorten(out), shorten(err), want_rc,
                 shorten(want_out), shorten(want_err)))

for address, host in SAME_HOST:
    got, want = run([address], b"pw\n"), run([host], b"pw\n")
    if got != want or want[0] != 0:
        failures += 1
        print("FAIL: qvpass %s gave %s, qvpass %s gave %s" % (address, got, host, want))

# On a terminal: the prompt goes to standard error, the typed password is not echoed and
# standard output holds the site password only.
if native:
    import pty
    master, slave = pty.openpty()
    p = subprocess.Popen([exe, "example.com"], stdin=slave, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    os.close(slave)
    # The prompt comes once echo is off: type only then.
    prompt = b"Personal password: "
    err = p.stderr.read(len(prompt))
    os.write(master, b"secret\n")
    out, rest = p.communicate(timeout=60)
    err += rest
    echoed = b""
    try:
        while True:
            chunk = os.read(master, 1024)
            if not chunk:
                break
            echoed += chunk
    except OSError:
        pass
    os.close(master)
    if (p.returncode, out, err) != (0, b"AOp4zGu0Pm4jh6vh\n", b"Personal password: \n") or \
            b"secret" in echoed:
        failures += 1
        print("FAIL: on a terminal: rc=%d out=%r err=%r echoed=%r"
              % (p.returncode, out, err, echoed))

if failures:
    print("qvpass: %d of the cases failed" % failures)
    sys.exit(1)
print("qvpass: all %d cases passed" % len(CASES))
