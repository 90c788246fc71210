"""Generators of the checked-in message APIs, command-line parsers and tools' records."""
