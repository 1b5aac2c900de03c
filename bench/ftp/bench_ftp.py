#!/usr/bin/python3
"""Transfer throughput and peak memory of the program's FTP client next to curl's.

Downloads are timed two ways over: one whole process per download (start, log-on, passive
download of the file to disk, log-off, exit), and warm: one process that logs on once and
downloads the file several times on that connection, each download timed alone (curl's own
per-transfer time, ftp_fetch --repeat). Uploads are timed as whole processes (ftp_fetch --upload
against curl -T), each stored file compared with the local one. Same server, alternating order,
several rounds; the first warm download of each side is not counted.
Every whole process is also measured for its peak resident memory (its maximum resident set size
as GNU time reports it, the same figure for both sides).
The server is Debian's vsftpd (installed when missing), started here on 127.0.0.1 with its own
configuration: anonymous, downloads from its root and uploads into one writable folder, plain
and explicit TLS with a throw-away certificate made by openssl. With --python the benchmark's own
Python server (bench_server.py) is measured too (downloads only). With --floor the downloads also
give the peak resident memory of ftp_floor: a Qt program that opens the same connections with
QtNetwork's sockets alone and drops the bytes, the least a client built on Qt holds.

    python3 bench/ftp/bench_ftp.py [--build DIR] [--mode download|upload|tree|tree-upload|all] [--megabytes N]
                                   [--rounds N] [--python] [--no-warm] [--floor]

Prints, per server, direction and mode, the median time and throughput of each side, the spread
(fastest and slowest round), the ratio of the medians (above 1: the client is faster than curl),
and the median and spread of each side's peak resident memory.

--mode tree times a tree download of many small files (--files, 2000 by default, in four folders)
as whole processes: ftp_fetch --tree, ftp_tree_floor (the same commands with nothing between a
reply and the next command: the floor) and lftp's mirror (installed when missing), plain and with
explicit TLS, each tree compared with the server's. It prints each side's median and spread and
the ratio of ours to the floor. It then times a tree upload of the same files: ftp_fetch --upload
--tree and lftp's mirror -R, each into a new folder of the server, each stored tree compared
with the local one. --mode tree-upload times the tree upload alone.
"""
import argparse
import filecmp
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder holding bin/ftp_fetch")
parser.add_argument("--megabytes", type=int, default=100)
parser.add_argument("--rounds", type=int, default=7)
parser.add_argument("--python", action="store_true", help="also measure downloads against bench_server.py")
parser.add_argument("--mode", choices=("download", "upload", "tree", "tree-upload", "all"), default="all")
parser.add_argument("--files", type=int, default=2000, help="files of the tree (--mode tree)")
parser.add_argument("--lftp-rounds", type=int, default=3, help="rounds of lftp in the tree mode")
parser.add_argument("--no-warm", action="store_true", help="leave out the warm downloads")
parser.add_argument("--floor", action="store_true", help="also measure ftp_floor's peak memory on downloads")
args = parser.parse_args()

FETCH = os.path.join(args.build, "bin", "ftp_fetch")
FLOOR = os.path.join(args.build, "bin", "ftp_floor")
TREE_FLOOR = os.path.join(args.build, "bin", "ftp_tree_floor")
LFTP = "/usr/bin/lftp"
TREE = "tree"   # the server's folder of small files
CURL = shutil.which("curl") or "/usr/bin/curl"
TIME = "/usr/bin/time"
NAME = "bench.bin"
INCOMING = "incoming"   # the server's folder that takes uploads
USER, PASSWORD = "anonymous", "bench@example.com"


def ensure_packages(packages):
    missing = [p for p in packages
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout.find("install ok installed") < 0]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("Installing:", " ".join(missing), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env, stdout=subprocess.DEVNULL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("the server stopped at once (exit code %d)" % process.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.recv(100)   # the greeting
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("the server does not answer on port %d" % port)


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-addext", "basicConstraints=critical,CA:TRUE"],
                   check=True, capture_output=True)
    return cert, key


def start_vsftpd(work, root, cert, key):
    port = free_port()
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    config = os.path.join(work, "vsftpd.conf")
    lines = [
        "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % port, "background=NO",
        "anonymous_enable=YES", "anon_root=" + root, "local_enable=NO",
        "write_enable=YES", "anon_upload_enable=YES", "anon_mkdir_write_enable=YES", "anon_other_write_enable=NO",
        "anon_umask=022", "secure_chroot_dir=" + empty, "seccomp_sandbox=NO", "pasv_enable=YES",
        "connect_from_port_20=NO", "xferlog_enable=NO", "dirmessage_enable=NO", "max_clients=0",
        "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=NO", "force_anon_data_ssl=NO",
        "rsa_cert_file=" + cert, "rsa_private_key_file=" + key, "ssl_ciphers=HIGH", "require_ssl_reuse=YES",
    ]
    if os.geteuid() != 0:
        lines.append("run_as_launching_user=YES")
    with open(config, "w") as f:
        f.write("\n".join(lines) + "\n")
    process = subprocess.Popen(["/usr/sbin/vsftpd", config], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wait_for_port(port, process)
    return process, port


def start_python_server(root, cert, key):
    process = subprocess.Popen([sys.executable, os.path.join(HERE, "bench_server.py"), "--root", root,
                                "--user", USER, "--password", PASSWORD, "--cert", cert, "--key", key],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith("PORT "):
        raise RuntimeError("bench_server.py did not start")
    return process, int(line.split()[1])


def run_process(command):
    """Runs command as a whole process: (seconds, peak resident memory in KiB, exit code, stderr).

    The peak comes from GNU time, which starts the command from its own small process: a child
    started straight from this script would inherit the script's high-water mark, since the
    kernel keeps the peak of the image that exec replaces."""
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        code = subprocess.run([TIME, "-q", "-f", "%M", "-o", peak.name] + command,
                              stdout=subprocess.DEVNULL, stderr=errors).returncode
        seconds = time.perf_counter() - start
        errors.seek(0)
        text = peak.read().split()
        return seconds, int(text[-1]) if text else 0, code, errors.read().decode(errors="replace").strip()


def timed(command, target, size, source=None):
    """One transfer; target is where the file must arrive (compared with source for uploads)."""
    if os.path.exists(target):
        os.remove(target)
    seconds, peak, code, errors = run_process(command)
    if code != 0 or not os.path.exists(target) or os.path.getsize(target) != size:
        raise RuntimeError("%s failed: %s" % (os.path.basename(command[0]), errors))
    if source and not filecmp.cmp(source, target, shallow=False):
        raise RuntimeError("%s stored a file that differs from the one sent" % os.path.basename(command[0]))
    os.remove(target)
    return seconds, peak


def alternate(ours_cmd, curl_cmd, target, size, source=None):
    """Rounds of both commands in alternating order: (our times, curl's, our peaks, curl's)."""
    timed(ours_cmd, target, size, source)   # one unmeasured round each: both start with warm caches
    timed(curl_cmd, target, size, source)
    runs = {id(ours_cmd): ([], []), id(curl_cmd): ([], [])}
    for round_ in range(args.rounds):
        order = [ours_cmd, curl_cmd]
        if round_ % 2:
            order.reverse()   # neither side always goes first
        for command in order:
            seconds, peak = timed(command, target, size, source)
            runs[id(command)][0].append(seconds)
            runs[id(command)][1].append(peak)
    (ours, our_peaks), (theirs, their_peaks) = runs[id(ours_cmd)], runs[id(curl_cmd)]
    return ours, theirs, our_peaks, their_peaks


def tls_options(tls, cert, for_curl):
    if not tls:
        return []
    return ["--ssl-reqd", "--cacert", cert] if for_curl else ["--tls", "--ca", cert]


def measure(port, tls, cert, downloads, size):
    ours_cmd = [FETCH] + tls_options(tls, cert, False) + \
        ["127.0.0.1", str(port), USER, PASSWORD, NAME, downloads]
    curl_cmd = [CURL, "-s", "-S", "-o", os.path.join(downloads, NAME)] + tls_options(tls, cert, True) + \
        ["-u", USER + ":" + PASSWORD, "ftp://127.0.0.1:%d/%s" % (port, NAME)]
    return alternate(ours_cmd, curl_cmd, os.path.join(downloads, NAME), size)


def measure_upload(port, tls, cert, root, size):
    source = os.path.join(root, NAME)
    ours_cmd = [FETCH, "--upload", "--cwd", "/" + INCOMING] + tls_options(tls, cert, False) + \
        ["127.0.0.1", str(port), USER, PASSWORD, NAME, root]
    curl_cmd = [CURL, "-s", "-S", "-T", source] + tls_options(tls, cert, True) + \
        ["-u", USER + ":" + PASSWORD, "ftp://127.0.0.1:%d/%s/%s" % (port, INCOMING, NAME)]
    return alternate(ours_cmd, curl_cmd, os.path.join(root, INCOMING, NAME), size, source)


def warm_times(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (os.path.basename(command[0]), result.stderr.strip()))
    times = [float(t) for t in result.stdout.split()]
    if len(times) != args.rounds + 1:
        raise RuntimeError("%s gave %d times" % (os.path.basename(command[0]), len(times)))
    return times[1:]   # the first download also opens the connection


def measure_warm(port, tls, cert, downloads):
    target = os.path.join(downloads, NAME)
    url = "ftp://127.0.0.1:%d/%s" % (port, NAME)
    curl_cmd = [CURL, "-s", "-S", "-u", USER + ":" + PASSWORD, "-w", "%{time_total}\\n"] + \
        (["--ssl-reqd", "--cacert", cert] if tls else [])
    for _ in range(args.rounds + 1):
        curl_cmd += ["-o", target, url]
    ours_cmd = [FETCH, "--repeat", str(args.rounds + 1)] + (["--tls", "--ca", cert] if tls else []) + \
        ["127.0.0.1", str(port), USER, PASSWORD, NAME, downloads]
    ours = warm_times(ours_cmd)
    theirs = warm_times(curl_cmd)
    os.remove(target)
    return ours, theirs


def floor_peaks(port, tls, cert):
    """Peak resident memory of ftp_floor downloading the file, once per round."""
    command = [FLOOR] + tls_options(tls, cert, False) + ["127.0.0.1", str(port), USER, PASSWORD, NAME]
    peaks = []
    for _ in range(args.rounds):
        _, peak, code, errors = run_process(command)
        if code != 0:
            raise RuntimeError("ftp_floor failed: %s" % errors)
        peaks.append(peak)
    return peaks


def startup_peaks(command):
    """Peak resident memory of command run alone, once per round (ftp_fetch without arguments
    stops after its start-up with its usage line)."""
    return [run_process(command)[1] for _ in range(args.rounds)]


def report(title, ours, theirs, our_peaks=None, their_peaks=None, floor=None):
    print(title)
    print("  " + describe("client", ours, args.megabytes))
    print("  " + describe("curl", theirs, args.megabytes))
    print("  client / curl throughput (medians): %.2f" % (statistics.median(theirs) / statistics.median(ours)))
    if our_peaks:
        print("  peak resident memory: client %s, curl %s" % (describe_peaks(our_peaks), describe_peaks(their_peaks)))
    if floor:
        print("  peak resident memory of ftp_floor (Qt's sockets alone): %s" % describe_peaks(floor))
    sys.stdout.flush()


def describe(label, times, megabytes):
    median = statistics.median(times)
    return "%-7s %7.3f s %8.1f MB/s   spread %.3f-%.3f s" % (label, median, megabytes / median, min(times), max(times))


def describe_peaks(peaks):
    mib = [kib / 1024 for kib in peaks]
    return "%.1f MiB (%.1f-%.1f)" % (statistics.median(mib), min(mib), max(mib))


def make_tree(root, files):
    """files small files (1 to 4 KB) in four folders below root/TREE."""
    for i in range(files):
        folder = os.path.join(root, TREE, "d%d" % (i % 4))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%05d.bin" % i), "wb") as f:
            f.write(os.urandom(1000 + (i * 37) % 3000))
    for path, folders, names in os.walk(os.path.join(root, TREE)):
        os.chmod(path, 0o755)
        for name in names:
            os.chmod(os.path.join(path, name), 0o644)


def same_tree(a, b):
    """True when the trees below a and b hold the same names and bytes."""
    def listing(top):
        found = {}
        for path, _, names in os.walk(top):
            for name in names:
                full = os.path.join(path, name)
                found[os.path.relpath(full, top)] = full
        return found
    left, right = listing(a), listing(b)
    return left.keys() == right.keys() and all(filecmp.cmp(left[k], right[k], shallow=False) for k in left)


def lftp_settings(tls, cert):
    return ("set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ssl:ca-file %s; " % cert) if tls \
        else "set ftp:ssl-allow no; "


def tree_rounds(sides, target, made, ready=None):
    """One unmeasured round of each side (all start with warm caches), then the rounds with the
    order turning; lftp has its own count of rounds. Each round starts without target (ready()
    then prepares it) and must leave the tree made at target: {side: [seconds]}."""
    def once(name):
        shutil.rmtree(target, ignore_errors=True)
        if ready:
            ready()
        seconds, _, code, errors = run_process(sides[name])
        if code != 0 or not same_tree(made, target):
            raise RuntimeError("%s failed: %s" % (name, errors))
        shutil.rmtree(target, ignore_errors=True)
        return seconds

    names = list(sides)
    times = {name: [] for name in names}
    for name in names:
        once(name)
    for round_ in range(args.rounds):
        for name in names[round_ % len(names):] + names[:round_ % len(names)]:
            if name == "lftp" and round_ >= args.lftp_rounds:
                continue
            times[name].append(once(name))
    return times


def measure_tree(port, tls, cert, root, downloads):
    """A tree download by the three sides: {side: [seconds]}."""
    target = os.path.join(downloads, TREE)
    source = "/" + TREE
    sides = {
        "client": [FETCH, "--tree"] + tls_options(tls, cert, False) +
                  ["127.0.0.1", str(port), USER, PASSWORD, source, downloads],
        "floor": [TREE_FLOOR] + tls_options(tls, cert, False) +
                 ["127.0.0.1", str(port), USER, PASSWORD, source, downloads],
        "lftp": [LFTP, "-u", USER + "," + PASSWORD, "-e",
                 lftp_settings(tls, cert) + "mirror %s %s; quit" % (source, target), "ftp://127.0.0.1:%d" % port],
    }
    return tree_rounds(sides, target, os.path.join(root, TREE))


def measure_tree_upload(port, tls, cert, root):
    """A tree upload of root/TREE by ours and lftp into a new folder of the server: {side: [seconds]}."""
    local_tree = os.path.join(root, TREE)
    target = os.path.join(root, INCOMING, "tree-up")
    remote = "/%s/tree-up" % INCOMING
    sides = {
        "client": [FETCH, "--upload", "--tree"] + tls_options(tls, cert, False) +
                  ["127.0.0.1", str(port), USER, PASSWORD, remote, local_tree],
        "lftp": [LFTP, "-u", USER + "," + PASSWORD, "-e",
                 lftp_settings(tls, cert) + "mirror -R --no-perms %s %s; quit" % (local_tree, remote),
                 "ftp://127.0.0.1:%d" % port],
    }

    def ready():
        os.makedirs(target)
        os.chmod(target, 0o777)   # the server's anonymous user makes the folders and files in it
    return tree_rounds(sides, target, local_tree, ready)


def report_tree(title, times):
    print(title)
    for name in [side for side in ("client", "floor", "lftp") if side in times]:
        median = statistics.median(times[name])
        print("  %-7s %7.3f s  %6.3f ms a file   spread %.3f-%.3f s  (%d rounds)"
              % (name, median, 1000 * median / args.files, min(times[name]), max(times[name]), len(times[name])))
    if "floor" in times:
        print("  client / floor (medians): %.2f"
              % (statistics.median(times["client"]) / statistics.median(times["floor"])))
    print("  client / lftp (medians):  %.2f" % (statistics.median(times["client"]) / statistics.median(times["lftp"])))
    sys.stdout.flush()


def main():
    tree_mode = args.mode in ("tree", "tree-upload")
    ensure_packages(["vsftpd", "curl", "openssl", "time"] + (["lftp"] if tree_mode or args.mode == "all" else []))
    if not os.path.exists(FETCH):
        sys.exit("%s is missing: build the project first" % FETCH)
    size = args.megabytes * 1024 * 1024
    work = tempfile.mkdtemp(prefix="wqp-ftp-bench-")
    servers = []
    try:
        os.chmod(work, 0o755)   # the server's anonymous user reads the file below it
        root = os.path.join(work, "root")
        downloads = os.path.join(work, "downloads")
        os.makedirs(root)
        os.makedirs(downloads)
        os.chmod(root, 0o755)
        with open(os.path.join(root, NAME), "wb") as f:
            for _ in range(args.megabytes if not tree_mode else 0):
                f.write(os.urandom(1024 * 1024))
        os.chmod(os.path.join(root, NAME), 0o644)
        if tree_mode or args.mode == "all":
            make_tree(root, args.files)
        incoming = os.path.join(root, INCOMING)
        os.makedirs(incoming)
        os.chmod(incoming, 0o777)   # the server's anonymous user writes uploads into it
        cert, key = make_certificate(work)

        servers.append(("vsftpd",) + start_vsftpd(work, root, cert, key))
        if args.python:
            servers.append(("python",) + start_python_server(root, cert, key))

        print("%s over loopback, %d rounds (median, spread = fastest and slowest round)"
              % ("%d small files" % args.files if tree_mode else "%d MB" % args.megabytes, args.rounds))
        if not tree_mode:
            print("start-up alone, no transfer (the libraries each side loads): peak resident memory client %s, "
                  "curl %s" % (describe_peaks(startup_peaks([FETCH])),
                               describe_peaks(startup_peaks([CURL, "-s", "-o", os.devnull, "file://" + os.devnull]))),
                  flush=True)
        for name, _, port in servers:
            for tls in (False, True):
                mode = "TLS" if tls else "plain"
                if args.mode in ("tree", "all") and name == "vsftpd":
                    report_tree("%s, %s, tree download of %d small files, a whole process each:"
                                % (name, mode, args.files), measure_tree(port, tls, cert, root, downloads))
                if args.mode in ("tree", "tree-upload", "all") and name == "vsftpd":
                    report_tree("%s, %s, tree upload of %d small files, a whole process each:"
                                % (name, mode, args.files), measure_tree_upload(port, tls, cert, root))
                if tree_mode:
                    continue
                if args.mode in ("download", "all"):
                    ours, theirs, our_peaks, their_peaks = measure(port, tls, cert, downloads, size)
                    floor = floor_peaks(port, tls, cert) if args.floor else None
                    report("%s, %s, download, a whole process each:" % (name, mode), ours, theirs,
                           our_peaks, their_peaks, floor)
                    if not args.no_warm:
                        ours, theirs = measure_warm(port, tls, cert, downloads)
                        report("%s, %s, download, warm (downloads on one logged-on connection):" % (name, mode),
                               ours, theirs)
                if args.mode in ("upload", "all") and name == "vsftpd":
                    ours, theirs, our_peaks, their_peaks = measure_upload(port, tls, cert, root, size)
                    report("%s, %s, upload, a whole process each:" % (name, mode), ours, theirs,
                           our_peaks, their_peaks)
    finally:
        for _, process, _ in servers:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
