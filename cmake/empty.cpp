// Anchor source: the library is assembled from the object libraries of its subfolders.
