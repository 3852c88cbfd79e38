"""The Wine environment for benchmarks run by hand: the test run's when one is
up, else one of their own (made here, stopped by them when they end)."""
import os
import subprocess

WINE_ENV = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_env.sh")


def own_wine_env(build_dir):
    """Points FT_TESTENV_DIR at a running environment; returns the folder of
    one it had to start, or None when the test run's was already up."""
    testenv = os.path.abspath(os.environ.get("FT_TESTENV_DIR") or os.path.join(build_dir, "testenv"))
    if os.path.exists(os.path.join(testenv, "env.sh")):
        os.environ["FT_TESTENV_DIR"] = testenv
        return None
    testenv = os.path.join(build_dir, "bench-testenv")
    subprocess.run([WINE_ENV, "start", testenv], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["FT_TESTENV_DIR"] = testenv
    return testenv
