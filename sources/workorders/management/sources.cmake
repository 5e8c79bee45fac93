# Work order store and synchroniser.
