# Work order model and XML memento.
