# Controls and support utilities.
