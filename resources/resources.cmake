# Compiled-in artwork.
