"""A short tour of the kalvorend module."""
import kalvorend

print(kalvorend.__name__, "-", kalvorend.__doc__)
