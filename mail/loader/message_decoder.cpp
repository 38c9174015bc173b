// filled in by the loader
