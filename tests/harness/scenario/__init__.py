"""The harness of the scenario tests: fixtures and helpers that drive the
real programs (the Linux window under Xvfb, the Windows programs under Wine,
line2solid) and wait for what can be seen."""
