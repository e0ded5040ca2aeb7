# Transaction, trampoline and patching sources.
