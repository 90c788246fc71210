"""The message APIs and the test-only codec, from codegen/schemas/messages/."""
