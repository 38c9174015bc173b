// The core library starts empty; each concept adds its own file here.
