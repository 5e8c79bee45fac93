# Work order synchroniser.
