// Menu and mouse tests.
