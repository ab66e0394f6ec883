// The stand-in driver comes with the driver link.
