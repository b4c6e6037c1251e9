// Tray tests.
