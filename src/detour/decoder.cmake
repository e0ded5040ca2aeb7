# Decoder sources.
